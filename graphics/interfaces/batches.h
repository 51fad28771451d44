// Batches of line segments and rectangles that a draw device makes
// (IDrawDevice::createFastLines, createFastRects) and draws in one call, and
// the iterator and sink through which their contents are read back.
// Results are ResultCode unless another type is given.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"

namespace Malvor {
namespace Graphics {

// A batch of line segments.
class IFastLines : public FUnknown {
 public:
  // Slot 3: appends the segment from start to end.
  virtual ResultCode addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) = 0;

  MALVOR_DECLARE_IID("{FED67522-858C-4ACA-8A02-BA408249C740}");
};

// Answered by line batches.
class IFastLinesIterator : public FUnknown {
 public:
  // Slot 3: one IFastLinesAccessor::addLine per segment, in insertion order;
  // E_INVALIDARG for a null sink. The sink is borrowed for the call.
  virtual ResultCode iterate(IFastLinesAccessor* sink) = 0;

  MALVOR_DECLARE_IID("{F62CA551-8E7C-4E7B-8AE1-58D8623DA27A}");
};

// Implemented by whoever reads a line batch.
class IFastLinesAccessor : public FUnknown {
 public:
  // Slot 3: receives one segment.
  virtual void addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) = 0;

  MALVOR_DECLARE_IID("{D3517F06-11D2-471C-9232-80441B99651E}");
};

// A batch of rectangles (GDI+ and recording devices).
class IFastRects : public FUnknown {
 public:
  // Slot 3: appends the rectangle.
  virtual ResultCode addRect(const Geometry::VRect<double>& rect) = 0;

  MALVOR_DECLARE_IID("{60F77F1C-109C-496E-B635-9F3353807517}");
};

// Answered by rectangle batches.
class IFastRectsIterator : public FUnknown {
 public:
  // Slot 3: one IFastRectsAccessor::addRect per rectangle, in insertion
  // order; E_INVALIDARG for a null sink.
  virtual ResultCode iterate(IFastRectsAccessor* sink) = 0;

  MALVOR_DECLARE_IID("{F04E4362-0962-4591-BCA7-F84B01F58D25}");
};

// Implemented by whoever reads a rectangle batch.
class IFastRectsAccessor : public FUnknown {
 public:
  // Slot 3: receives one rectangle.
  virtual void addRect(const Geometry::VRect<double>& rect) = 0;

  MALVOR_DECLARE_IID("{C9942408-2105-4AF6-B26A-F345D37B389F}");
};

}  // namespace Graphics
}  // namespace Malvor
