// The line and rectangle batches of the GDI+ draw device. They hold their
// geometry already snapped as the device that made them would draw it.
#pragma once

#include "foundation/fobject.h"
#include "graphics/interfaces/batches.h"

#include "foundation/ftypes.h"

#include <gdiplus.h>

#include <vector>

namespace Malvor {
namespace Graphics {

// Marks a line batch of this back end for the GDI device, which hands such
// batches to its GDI+ helper. No operations.
class IGdiPlusFastLines : public FUnknown {
 public:
  MALVOR_DECLARE_IID("{DF005FB2-6C4F-491D-A4C6-4FEA983A8CC3}");
};

class GdiPlusFastLines : public FObject, public IFastLines, public IFastLinesIterator, public IGdiPlusFastLines {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusFastLines")
  MALVOR_FOBJECT_REFCOUNT

  GdiPlusFastLines(bool antialias, int32 penWidth) : antialias(antialias), penWidth(penWidth) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  // S_FALSE when the batch cannot grow.
  ResultCode addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode iterate(IFastLinesAccessor* sink) override;

  // Two points per line.
  const std::vector<Gdiplus::GpPointF>& points() const { return storedPoints; }
  // True while every line starts within a pixel of the previous one's end:
  // the batch is then drawn as one polyline.
  bool isConnected() const { return connected; }

 private:
  std::vector<Gdiplus::GpPointF> storedPoints;
  bool connected = true;
  bool antialias;
  int32 penWidth;
};

class GdiPlusFastRects : public FObject, public IFastRects, public IFastRectsIterator {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusFastRects")
  MALVOR_FOBJECT_REFCOUNT

  explicit GdiPlusFastRects(const Geometry::VTransform<double>& transform) : transform(transform) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  // S_FALSE when the batch cannot grow.
  ResultCode addRect(const Geometry::VRect<double>& rect) override;
  ResultCode iterate(IFastRectsAccessor* sink) override;

  const std::vector<Gdiplus::RectF>& rects() const { return storedRects; }

 private:
  std::vector<Gdiplus::RectF> storedRects;
  // The transform of the device when the batch was made, for the limits.
  Geometry::VTransform<double> transform;
};

}  // namespace Graphics
}  // namespace Malvor
