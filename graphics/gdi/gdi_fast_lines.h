// The line batch of the GDI draw device: integer point pairs in the form
// PolyPolyline takes, so that a whole batch is drawn in one call.
#pragma once

#include "foundation/fobject.h"
#include "graphics/interfaces/batches.h"

#include <vector>

namespace Malvor {
namespace Graphics {

class GdiFastLines : public FObject, public IFastLines, public IFastLinesIterator {
 public:
  MALVOR_FOBJECT_CLASS("GdiFastLines")
  MALVOR_FOBJECT_REFCOUNT

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  // The line as GDI draws it (ends ordered, far pixel included); S_FALSE
  // when the batch cannot grow.
  ResultCode addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  // E_INVALIDARG for a null sink.
  ResultCode iterate(IFastLinesAccessor* sink) override;

  // Two points per line.
  const std::vector<POINT>& points() const { return storedPoints; }
  // 2 for every line: the polyline lengths PolyPolyline takes.
  const std::vector<DWORD>& lengths() const { return storedLengths; }

 private:
  std::vector<POINT> storedPoints;
  std::vector<DWORD> storedLengths;
};

}  // namespace Graphics
}  // namespace Malvor
