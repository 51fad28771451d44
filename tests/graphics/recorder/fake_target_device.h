// A draw device that logs every call it receives as one line of text and
// answers a chosen result, for the recorder tests; optionally with the
// extension interfaces, and batches that log their items.
#pragma once

#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/recorder.h"

#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

// One object stands behind all five interfaces, with one reference count and one log, so calls
// made through different interfaces end up in a single sequence. It deletes itself when the last
// reference goes, so it has to be made with new and held by a counted pointer.
class FakeTargetDevice : public Graphics::IDrawDevice,
                         public Graphics::IDrawDeviceExt1,
                         public Graphics::IDrawDeviceExt2,
                         public Graphics::IDrawDeviceGradient,
                         public Graphics::IDrawDeviceMesh {
 public:
  // withExtensions: answers the four extension interfaces and ITextDevice's
  // identifier is never answered.
  explicit FakeTargetDevice(bool withExtensions = true) : withExtensions(withExtensions) {}
  virtual ~FakeTargetDevice() = default;

  // Hands out an added reference on success, which the caller must release or the device stays
  // alive.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  // A plain counter without locking, so the device is for use on one thread.
  uint32 addRef() override { return ++count; }
  // The count is copied to a local first because no member may be read once the object has deleted
  // itself.
  uint32 release() override {
    const uint32 left = --count;
    if (left == 0) delete this;
    return left;
  }

  ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawPath(Graphics::IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* m) override;
  ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, Graphics::IFontFace* font,
                        Graphics::ColorARGB color, uint32 alignment) override;
  ResultCode drawBitmap(Graphics::IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                        const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawBitmapStretched(Graphics::IBitmap* bitmap, const Geometry::VRect<double>& destRect,
                                 double alpha) override;
  ResultCode clearRect(const Geometry::VRect<double>& rect) override;
  ResultCode setDrawAntialiased(bool on) override;
  ResultCode setPenColor(Graphics::ColorARGB color) override;
  ResultCode setPenWidth(double width) override;
  ResultCode setLineStyle(const Graphics::LineStyle& style) override;
  ResultCode setBrushColor(Graphics::ColorARGB color) override;
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) override;
  ResultCode setClip(const Geometry::VRect<double>& rect) override;
  ResultCode saveGlobalState() override;
  ResultCode restoreGlobalState() override;
  // Returns a new batch owned by the caller, which logs its items into this device. It has to be
  // released before the device goes away.
  Graphics::IFastLines* createFastLines(uint32 count) override;
  ResultCode drawFastLines(Graphics::IFastLines* lines) override;
  Graphics::IFastRects* createFastRects(uint32 count) override;
  ResultCode drawFastRects(Graphics::IFastRects* rects, uint8 drawMode) override;
  // Leaves the output untouched and just logs the call, so the caller must not rely on metrics
  // from here.
  ResultCode getFontMetrics(Graphics::IFontFace* font, Graphics::FontMetrics* out) override;
  ResultCode getStringWidth(Graphics::IFontFace* font, const char16* text, double* width) override;
  // The rectangle is not filled in either, unlike the width in getStringWidth, which is set to a
  // fixed number.
  ResultCode getStringExtent(Graphics::IFontFace* font, const char16* text, Geometry::VRect<double>* out) override;

  ResultCode fillRectWithBitmap(const Geometry::VRect<double>& destRect, Graphics::IBitmap* bitmap,
                                double alpha) override;
  ResultCode setClippingMask(Graphics::IBitmap* bitmap, const Geometry::VRect<double>& target,
                             Graphics::IGraphicsPath* path, bool pathEvenOdd) override;
  // Overwrites the output with a default transform, whatever was concatenated before.
  ResultCode getTransformMatrix(Geometry::VTransform<double>& out) override;
  ResultCode drawBitmapExt2(Graphics::IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                            const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawLinearGradient(Graphics::IGraphicsPath* path, Graphics::IGradient* gradient,
                                const Geometry::VPoint<double>& startPoint, const Geometry::VPoint<double>& endPoint,
                                double opacity, const Geometry::VTransform<double>* matrix, uint8 drawMode) override;
  ResultCode drawRadialGradient(Graphics::IGraphicsPath* path, Graphics::IGradient* gradient,
                                const Geometry::VPoint<double>& centerPoint, double radius,
                                const Geometry::VPoint<double>& innerPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;
  ResultCode fillMesh(const float* coordinates, uint32 count) override;

  // Open to the tests, which read it after a replay. The batches keep a reference to this very
  // vector, so it must stay in place while any of them is in use.
  std::vector<std::string> log;
  // Set to a failure code, it shows how the caller copes with a device that refuses. Batches do
  // not consult it, and the create methods return a batch regardless.
  ResultCode answer = S_OK;  // what every logged slot returns
  // Read at each query, so a change takes effect from the next queryInterface call; pointers
  // already handed out keep working.
  bool withExtensions;
  // Starts at one for the creator, who must take that reference over without adding another or the
  // device is never deleted.
  uint32 count = 1;

 private:
  // The line is logged before the answer is returned, so a call that is told to fail still appears
  // in the log. It is taken by value because callers build it as a temporary, which can then be
  // moved into the vector without a copy.
  ResultCode note(std::string line) {
    log.push_back(std::move(line));
    return answer;
  }
};

// A host's resource factory: makes object lists.
class ResourceFactory
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IResourceFactory>> {
 public:
  // The new object arrives with one reference for the caller. Refused identifiers leave the output
  // null, but a null out is rejected before anything is written.
  ResultCode createInstance(const uint8 iid[16], void** out) override;
};

}  // namespace TestSupport
}  // namespace Malvor
