// GDI+ start-up shared by every GDI and GDI+ factory of the process: GDI+
// is started by the first holder and shut down when the last one lets go.
#pragma once

namespace Malvor {
namespace Graphics {

// Starts GDI+ (without its background thread) when no holder has yet.
// Returns false, and counts nothing, when GdiplusStartup fails.
bool acquireGdiPlus();

// Gives up one hold; the last one shuts GDI+ down.
void releaseGdiPlus();

// True while GDI+ is started: GDI+ objects are deleted only then.
bool gdiPlusRunning();

// One hold on GDI+ for as long as an object keeps GDI+ handles: a host may
// release its last factory first and go on using the object. Declared ahead
// of the handles, it is let go after they are deleted.
class GdiPlusHold {
 public:
  GdiPlusHold() : held(acquireGdiPlus()) {}
  ~GdiPlusHold() {
    if (held) releaseGdiPlus();
  }
  GdiPlusHold(const GdiPlusHold&) = delete;
  GdiPlusHold& operator=(const GdiPlusHold&) = delete;

 private:
  bool held;
};

}  // namespace Graphics
}  // namespace Malvor
