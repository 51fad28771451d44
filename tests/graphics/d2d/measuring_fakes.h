// A draw device and a font face that count the measuring calls made on
// them, for the tests of the font-face base.
#pragma once

#include "graphics/d2d/font_face_base.h"

#include <string>

namespace Malvor {
namespace TestSupport {

// Measures every text as 10 units per character, 20 high, when `measures`;
// otherwise answers E_NOTIMPL like a device that cannot measure.
class CountingDrawDevice
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IDrawDevice>> {
 public:
  // unitsPerChar changes only the width that getStringExtent reports; its height and the font
  // metrics stay fixed.
  explicit CountingDrawDevice(bool measures, double unitsPerChar = 10)
      : measures(measures), unitsPerChar(unitsPerChar) {}

  // Both counters go up before `measures` is looked at, so a refused call counts as well.
  int metricsCalls = 0;
  int extentCalls = 0;
  // Read anew on each measuring call, so a test can switch it between calls.
  bool measures;
  double unitsPerChar;

  ResultCode getFontMetrics(Graphics::IFontFace*, Graphics::FontMetrics* out) override {
    ++metricsCalls;
    if (!measures) return E_NOTIMPL;
    *out = {7, 3, 1, 5, 9};
    return S_OK;
  }
  // Refuses even when `measures` is set and is not counted, so a width can be had from this device
  // only through getStringExtent.
  ResultCode getStringWidth(Graphics::IFontFace*, const char16*, double*) override { return E_NOTIMPL; }
  // Three characters at the default 10 units give {0, 0, 30, 20}, and an empty text gives width 0.
  // The text must be non-null and terminated, because std::wstring reads up to the terminator. On
  // refusal `out` is left as it was.
  ResultCode getStringExtent(Graphics::IFontFace*, const char16* text, Geometry::VRect<double>* out) override {
    ++extentCalls;
    if (!measures) return E_NOTIMPL;
    *out = {0, 0, unitsPerChar * double(std::wstring(text).size()), 20};
    return S_OK;
  }

  // This and the drawing and state calls below refuse without touching the counters, so the counts
  // reflect measuring alone.
  ResultCode drawLine(const Geometry::VPoint<double>&, const Geometry::VPoint<double>&) override { return E_NOTIMPL; }
  ResultCode drawRect(const Geometry::VRect<double>&, uint8) override { return E_NOTIMPL; }
  ResultCode drawEllipse(const Geometry::VRect<double>&, uint8) override { return E_NOTIMPL; }
  ResultCode drawPath(Graphics::IGraphicsPath*, uint8, const Geometry::VTransform<double>*) override {
    return E_NOTIMPL;
  }
  ResultCode drawString(const char16*, const Geometry::VRect<double>&, Graphics::IFontFace*, Graphics::ColorARGB,
                        uint32) override {
    return E_NOTIMPL;
  }
  ResultCode drawBitmap(Graphics::IBitmap*, const Geometry::VRect<double>&, const Geometry::VPoint<double>&,
                        double) override {
    return E_NOTIMPL;
  }
  ResultCode drawBitmapStretched(Graphics::IBitmap*, const Geometry::VRect<double>&, double) override {
    return E_NOTIMPL;
  }
  ResultCode clearRect(const Geometry::VRect<double>&) override { return E_NOTIMPL; }
  ResultCode setDrawAntialiased(bool) override { return E_NOTIMPL; }
  ResultCode setPenColor(Graphics::ColorARGB) override { return E_NOTIMPL; }
  ResultCode setPenWidth(double) override { return E_NOTIMPL; }
  ResultCode setLineStyle(const Graphics::LineStyle&) override { return E_NOTIMPL; }
  ResultCode setBrushColor(Graphics::ColorARGB) override { return E_NOTIMPL; }
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>&) override { return E_NOTIMPL; }
  ResultCode setClip(const Geometry::VRect<double>&) override { return E_NOTIMPL; }
  ResultCode saveGlobalState() override { return E_NOTIMPL; }
  ResultCode restoreGlobalState() override { return E_NOTIMPL; }
  // Returns an object instead of a ResultCode, so null is how it refuses.
  Graphics::IFastLines* createFastLines(uint32) override { return nullptr; }
  ResultCode drawFastLines(Graphics::IFastLines*) override { return E_NOTIMPL; }
  Graphics::IFastRects* createFastRects(uint32) override { return nullptr; }
  ResultCode drawFastRects(Graphics::IFastRects*, uint8) override { return E_NOTIMPL; }
};

// A face measuring 6 units per character with ascent 8 and descent 2.
class CountingFontFace : public Graphics::FontFaceBase {
 public:
  explicit CountingFontFace(FUnknown* font = nullptr) : FontFaceBase(font) {}

  int metricsCalls = 0;
  int widthCalls = 0;
  // Makes getStringWidth answer S_FALSE and leave the width unwritten. SUCCEEDED accepts S_FALSE,
  // so only a comparison with S_OK notices this failure.
  bool widthFails = false;

  Graphics::IFontDescription* getDescription() override { return nullptr; }
  // These values differ from CountingDrawDevice's {7, 3, 1, 5, 9} in all but the third, so a test
  // can tell from the result which of the two measured.
  ResultCode getMetrics(Graphics::FontMetrics* out) override {
    ++metricsCalls;
    *out = {8, 2, 1, 6, 12};
    return S_OK;
  }
  double getSize() override { return 10; }
  uint32 getStyle() override { return 0; }
  // Three characters give 18 here but 30 from a CountingDrawDevice with default units, so the
  // width also shows its source. The call is counted even when it fails.
  ResultCode getStringWidth(const char16* text, double* width) override {
    ++widthCalls;
    if (widthFails) return S_FALSE;
    *width = 6.0 * double(std::wstring(text).size());
    return S_OK;
  }
};

}  // namespace TestSupport
}  // namespace Malvor
