// GDI+ handles (graphics, pens, brushes, paths, fonts, families) with the
// last failure status of the calls made on them: the flat-API form of the
// objects this back end keeps.
#pragma once

#include "foundation/ftypes.h"
#include "graphics/gdiplus/gdiplus_runtime.h"

#include <gdiplus.h>

namespace Malvor {
namespace Graphics {

template <class Handle, Gdiplus::GpStatus(WINGDIPAPI* Delete)(Handle*)>
class GdiPlusNative {
 public:
  GdiPlusNative() = default;
  explicit GdiPlusNative(Handle* adopted) : handle(adopted) {}
  // Deletes the handle while GDI+ runs; after shut-down it is left alone.
  ~GdiPlusNative() { reset(); }
  GdiPlusNative(const GdiPlusNative&) = delete;
  GdiPlusNative& operator=(const GdiPlusNative&) = delete;

  Handle* get() const { return handle; }
  explicit operator bool() const { return handle != nullptr; }

  // Replaces the handle, deleting the one held.
  void reset(Handle* adopted = nullptr) {
    if (handle && gdiPlusRunning()) Delete(handle);
    handle = adopted;
  }
  // For creation calls: the held handle is deleted first.
  Handle** out() {
    reset();
    return &handle;
  }

  // Keeps a failure as the last status and hands the status back.
  Gdiplus::GpStatus track(Gdiplus::GpStatus status) {
    if (status != Gdiplus::Ok) lastStatus = status;
    return status;
  }
  Gdiplus::GpStatus getLastStatus() const { return lastStatus; }

 private:
  Handle* handle = nullptr;
  Gdiplus::GpStatus lastStatus = Gdiplus::Ok;
};

using GdiPlusNativeGraphics = GdiPlusNative<Gdiplus::GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>;
using GdiPlusNativePen = GdiPlusNative<Gdiplus::GpPen, Gdiplus::DllExports::GdipDeletePen>;
using GdiPlusNativeBrush = GdiPlusNative<Gdiplus::GpBrush, Gdiplus::DllExports::GdipDeleteBrush>;
using GdiPlusNativePath = GdiPlusNative<Gdiplus::GpPath, Gdiplus::DllExports::GdipDeletePath>;
using GdiPlusNativeFont = GdiPlusNative<Gdiplus::GpFont, Gdiplus::DllExports::GdipDeleteFont>;
using GdiPlusNativeFontFamily = GdiPlusNative<Gdiplus::GpFontFamily, Gdiplus::DllExports::GdipDeleteFontFamily>;

}  // namespace Graphics
}  // namespace Malvor
