// The dirty-rectangle lists the window swap chains pass to and take from
// their paint callback.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/presentation.h"

#include <windows.h>

#include <vector>

namespace Malvor {
namespace Graphics {

// A growing list of rectangles with their union.
class DirtyRectList : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDirtyRectList>> {
 public:
  // Out of memory leaves the rectangle out of the list and its bounds.
  void addRect(const Geometry::VRect<double>& rect) override;
  int32 getCount() override { return int32(rects.size()); }
  // An index past the end gives an empty rectangle.
  Geometry::VRect<double>* getRect(Geometry::VRect<double>* result, uint32 index) override;
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) override;
  using IDirtyRectList::getBounds;
  using IDirtyRectList::getRect;

 private:
  std::vector<Geometry::VRect<double>> rects;
  Geometry::VRect<double> bounds;
};

// The painted areas as the platform's presentation takes them. Write-only for
// its user: it reads as empty, and the swap chain reads rects() directly.
class PlatformDirtyRectList
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDirtyRectList>> {
 public:
  explicit PlatformDirtyRectList(uint32 reserve);

  // Stores the rectangle with its edges truncated toward zero (not when out
  // of memory).
  void addRect(const Geometry::VRect<double>& rect) override;
  int32 getCount() override { return 0; }
  Geometry::VRect<double>* getRect(Geometry::VRect<double>* result, uint32 index) override;
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) override;
  using IDirtyRectList::getBounds;
  using IDirtyRectList::getRect;

  // Non-const: presentation takes the rectangles as they lie.
  std::vector<RECT>& rects() { return platformRects; }

 private:
  std::vector<RECT> platformRects;
};

// One fixed rectangle: the whole client area when everything must be redrawn.
class SingleDirtyRect : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDirtyRectList>> {
 public:
  explicit SingleDirtyRect(const Geometry::VRect<double>& rect) : rect(rect) {}

  void addRect(const Geometry::VRect<double>&) override {}
  int32 getCount() override { return 1; }
  Geometry::VRect<double>* getRect(Geometry::VRect<double>* result, uint32) override;
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) override;
  using IDirtyRectList::getBounds;
  using IDirtyRectList::getRect;

 private:
  Geometry::VRect<double> rect;
};

}  // namespace Graphics
}  // namespace Malvor
