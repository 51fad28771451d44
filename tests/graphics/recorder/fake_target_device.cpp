/*
 * Turns the calls made on a device into lines of text, so that a test can compare what a replay
 * sent with a list of strings. The drawing and state methods format their arguments with the small
 * helpers and pass the line to note(), which stores it and returns the answer chosen by the test.
 * Batches made by the device write into the same log, so their items stand among the device's own
 * calls in the order they happened. The resource factory at the end supplies the object lists that
 * loading a recording asks for.
 */
#include "tests/graphics/recorder/fake_target_device.h"

#include "tests/support/host_objects.h"

#include <cstdio>

namespace Malvor {
namespace TestSupport {

using namespace Graphics;

namespace {

// %g keeps six significant digits and drops trailing zeros: 4.0 becomes "4" and 1234567 becomes
// "1.23457e+06". Values that differ further down log the same. Draw modes pass through here too,
// so a uint8 is written as a number and not as a character.
std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}
std::string hex(uint32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(v));
  return text;
}
// Commas join the parts of one value without spaces, which leaves the space to separate arguments:
// a line from 1,2 to 3,4 logs as "drawLine 1,2 3,4".
std::string pt(const Geometry::VPoint<double>& p) { return num(p.x) + "," + num(p.y); }
std::string rc(const Geometry::VRect<double>& r) {
  return num(r.x) + "," + num(r.y) + "," + num(r.width) + "," + num(r.height);
}

// A batch of the fake device: logs its items into the device's log.
class FakeLines : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastLines>> {
 public:
  // Keeps a reference to the device's log, not a copy, so a batch must not be used after its
  // device is gone.
  explicit FakeLines(std::vector<std::string>& log) : log(log) {}
  // Succeeds whatever answer the device is set to; that setting governs the device's own calls.
  ResultCode addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override {
    log.push_back("batch.addLine " + pt(start) + " " + pt(end));
    return S_OK;
  }
  std::vector<std::string>& log;
};

class FakeRects : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastRects>> {
 public:
  explicit FakeRects(std::vector<std::string>& log) : log(log) {}
  // A refused rectangle leaves no line in the log, so a test sees from the gap that it was not
  // added.
  ResultCode addRect(const Geometry::VRect<double>& rect) override {
    // A negative width is refused, as a device may refuse an item.
    if (rect.width < 0) return E_INVALIDARG;
    log.push_back("batch.addRect " + rc(rect));
    return S_OK;
  }
  std::vector<std::string>& log;
};

template <class I, class Self>
bool answerAs(Self* self, void** obj) {
  self->addRef();
  *obj = static_cast<I*>(self);
  return true;
}

}  // namespace

// The output is cleared before any match, so a refused query leaves null and not an old pointer.
// FUnknown is answered with the IDrawDevice part, which gives the same address each time it is
// asked for.
ResultCode FakeTargetDevice::queryInterface(const uint8 iid[16], void** obj) {
  if (!obj) return E_INVALIDARG;
  *obj = nullptr;
  if (fuidBytesEqual(iid, fuidData(IDrawDevice::iid)) || fuidBytesEqual(iid, fuidData(FUnknown::iid)))
    return answerAs<IDrawDevice>(this, obj), S_OK;
  // With the switch off, the four extensions fall through to E_NOINTERFACE, and the object looks
  // like a plain device although it still implements them.
  if (withExtensions) {
    if (fuidBytesEqual(iid, fuidData(IDrawDeviceExt1::iid))) return answerAs<IDrawDeviceExt1>(this, obj), S_OK;
    if (fuidBytesEqual(iid, fuidData(IDrawDeviceExt2::iid))) return answerAs<IDrawDeviceExt2>(this, obj), S_OK;
    if (fuidBytesEqual(iid, fuidData(IDrawDeviceGradient::iid)))
      return answerAs<IDrawDeviceGradient>(this, obj), S_OK;
    if (fuidBytesEqual(iid, fuidData(IDrawDeviceMesh::iid))) return answerAs<IDrawDeviceMesh>(this, obj), S_OK;
  }
  return E_NOINTERFACE;
}

ResultCode FakeTargetDevice::drawLine(const Geometry::VPoint<double>& s, const Geometry::VPoint<double>& e) {
  return note("drawLine " + pt(s) + " " + pt(e));
}
ResultCode FakeTargetDevice::drawRect(const Geometry::VRect<double>& r, uint8 m) {
  return note("drawRect " + rc(r) + " " + num(m));
}
ResultCode FakeTargetDevice::drawEllipse(const Geometry::VRect<double>& r, uint8 m) {
  return note("drawEllipse " + rc(r) + " " + num(m));
}
// Object pointers are left out of the log because addresses change from run to run. For the
// matrix, only its presence is noted, not its values.
ResultCode FakeTargetDevice::drawPath(IGraphicsPath*, uint8 m, const Geometry::VTransform<double>* matrix) {
  return note("drawPath " + num(m) + (matrix ? " matrix" : ""));
}
// Text and font are not logged: the rectangle, the colour word and the alignment have to identify
// the call.
ResultCode FakeTargetDevice::drawString(const char16*, const Geometry::VRect<double>& r, IFontFace*, ColorARGB c,
                                        uint32 a) {
  return note("drawString " + rc(r) + " " + hex(c) + " " + num(a));
}
ResultCode FakeTargetDevice::drawBitmap(IBitmap*, const Geometry::VRect<double>& s, const Geometry::VPoint<double>& d,
                                        double alpha) {
  return note("drawBitmap " + rc(s) + " " + pt(d) + " " + num(alpha));
}
ResultCode FakeTargetDevice::drawBitmapStretched(IBitmap*, const Geometry::VRect<double>& d, double alpha) {
  return note("drawBitmapStretched " + rc(d) + " " + num(alpha));
}
ResultCode FakeTargetDevice::clearRect(const Geometry::VRect<double>& r) { return note("clearRect " + rc(r)); }
ResultCode FakeTargetDevice::setDrawAntialiased(bool on) { return note(std::string("setDrawAntialiased ") + (on ? "1" : "0")); }
ResultCode FakeTargetDevice::setPenColor(ColorARGB c) { return note("setPenColor " + hex(c)); }
ResultCode FakeTargetDevice::setPenWidth(double w) { return note("setPenWidth " + num(w)); }
// Of the style only the cap is logged, so two styles that differ elsewhere give the same line.
ResultCode FakeTargetDevice::setLineStyle(const LineStyle& s) { return note("setLineStyle " + num(s.cap)); }
ResultCode FakeTargetDevice::setBrushColor(ColorARGB c) { return note("setBrushColor " + hex(c)); }
// Logs the translation part alone; a change in scale or rotation cannot be seen in the line.
ResultCode FakeTargetDevice::concatTransformMatrix(const Geometry::VTransform<double>& m) {
  return note("concatTransformMatrix " + num(m.dx) + "," + num(m.dy));
}
ResultCode FakeTargetDevice::setClip(const Geometry::VRect<double>& r) { return note("setClip " + rc(r)); }
ResultCode FakeTargetDevice::saveGlobalState() { return note("saveGlobalState"); }
ResultCode FakeTargetDevice::restoreGlobalState() { return note("restoreGlobalState"); }
// The answer from note() is dropped, so a batch is made even when the device is set to fail. The
// count is logged but does not limit how many items the batch takes. The caller owns the new
// batch.
IFastLines* FakeTargetDevice::createFastLines(uint32 n) {
  note("createFastLines " + num(n));
  return new FakeLines(log);
}
ResultCode FakeTargetDevice::drawFastLines(IFastLines*) { return note("drawFastLines"); }
IFastRects* FakeTargetDevice::createFastRects(uint32 n) {
  note("createFastRects " + num(n));
  return new FakeRects(log);
}
ResultCode FakeTargetDevice::drawFastRects(IFastRects*, uint8 m) { return note("drawFastRects " + num(m)); }
ResultCode FakeTargetDevice::getFontMetrics(IFontFace*, FontMetrics*) { return note("getFontMetrics"); }
// Gives a fixed width, written even when the answer is a failure. A null pointer is allowed.
ResultCode FakeTargetDevice::getStringWidth(IFontFace*, const char16*, double* width) {
  if (width) *width = 42;
  return note("getStringWidth");
}
ResultCode FakeTargetDevice::getStringExtent(IFontFace*, const char16*, Geometry::VRect<double>*) {
  return note("getStringExtent");
}
ResultCode FakeTargetDevice::fillRectWithBitmap(const Geometry::VRect<double>& d, IBitmap*, double alpha) {
  return note("fillRectWithBitmap " + rc(d) + " " + num(alpha));
}
ResultCode FakeTargetDevice::setClippingMask(IBitmap*, const Geometry::VRect<double>& t, IGraphicsPath*, bool eo) {
  return note("setClippingMask " + rc(t) + (eo ? " evenodd" : ""));
}
// Hands back a default transform: earlier concatTransformMatrix calls are logged but not
// accumulated.
ResultCode FakeTargetDevice::getTransformMatrix(Geometry::VTransform<double>& out) {
  out = Geometry::VTransform<double>();
  return note("getTransformMatrix");
}
ResultCode FakeTargetDevice::drawBitmapExt2(IBitmap*, double scale, const Geometry::VRect<double>& s,
                                            const Geometry::VPoint<double>& d, double alpha) {
  return note("drawBitmapExt2 " + num(scale) + " " + rc(s) + " " + pt(d) + " " + num(alpha));
}
// Unlike drawPath, the line does not tell whether a matrix was passed.
ResultCode FakeTargetDevice::drawLinearGradient(IGraphicsPath*, IGradient*, const Geometry::VPoint<double>& s,
                                                const Geometry::VPoint<double>& e, double opacity,
                                                const Geometry::VTransform<double>*, uint8 m) {
  return note("drawLinearGradient " + pt(s) + " " + pt(e) + " " + num(opacity) + " " + num(m));
}
ResultCode FakeTargetDevice::drawRadialGradient(IGraphicsPath*, IGradient*, const Geometry::VPoint<double>& c,
                                                double radius, const Geometry::VPoint<double>& inner, double opacity,
                                                const Geometry::VTransform<double>*, uint8 m) {
  return note("drawRadialGradient " + pt(c) + " " + num(radius) + " " + pt(inner) + " " + num(opacity) + " " +
              num(m));
}
// Logs the count as received and does not read the coordinates.
ResultCode FakeTargetDevice::fillMesh(const float*, uint32 n) { return note("fillMesh " + num(n)); }

// Makes object lists and nothing else; any other identifier gives E_NOINTERFACE with the output
// set to null. The first reference of the new list goes to the caller.
ResultCode ResourceFactory::createInstance(const uint8 iid[16], void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!fuidBytesEqual(iid, fuidData(IObjectList::iid))) return E_NOINTERFACE;
  *out = static_cast<IObjectList*>(new ObjectList());
  return S_OK;
}

}  // namespace TestSupport
}  // namespace Malvor
