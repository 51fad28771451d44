// The batches a recorder hands out: each wraps the target device's own batch
// and keeps a copy of every item the target accepted, so that the recording
// can describe the batch when it is drawn.
#pragma once

#include "foundation/arraylist.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/geometry.h"

namespace Malvor {
namespace Graphics {

class FastLinesInterlayer final
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastLines, IFastLinesIterator>> {
 public:
  // Adopts the wrapped batch's reference; null when memory runs out (the
  // batch is released then).
  static IFastLines* create(IFastLines* wrapped);

  // The batch and iterator identifiers and FUnknown are answered here; any
  // other goes to the wrapped batch, so that a device asking for its own
  // private batch interface gets its own object.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode iterate(IFastLinesAccessor* sink) override;

 private:
  struct Line {
    Geometry::VPoint<double> start;
    Geometry::VPoint<double> end;
  };

  explicit FastLinesInterlayer(IFastLines* wrapped) : wrapped(wrapped) {}
  ~FastLinesInterlayer() = default;

  IPtr<IFastLines> wrapped;
  Structures::ArrayList<Line> items;
};

class FastRectsInterlayer final
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastRects, IFastRectsIterator>> {
 public:
  static IFastRects* create(IFastRects* wrapped);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode addRect(const Geometry::VRect<double>& rect) override;
  ResultCode iterate(IFastRectsAccessor* sink) override;

 private:
  explicit FastRectsInterlayer(IFastRects* wrapped) : wrapped(wrapped) {}
  ~FastRectsInterlayer() = default;

  IPtr<IFastRects> wrapped;
  Structures::ArrayList<Geometry::VRect<double>> items;
};

}  // namespace Graphics
}  // namespace Malvor
