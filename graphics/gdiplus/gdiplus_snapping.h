// How the GDI+ draw device and its batches place aliased geometry on whole
// pixels and keep rectangles within what GDI+ draws without overflow, and
// the conversions between the interface's doubles and GDI+'s floats.
#pragma once

#include "graphics/common/int_conversions.h"
#include "graphics/interfaces/geometry.h"

#include "foundation/ftypes.h"

#include <gdiplus.h>

namespace Malvor {
namespace Graphics {

// The two ends of a line as GDI+ draws it.
struct GdiPlusLine {
  Gdiplus::GpPointF start;
  Gdiplus::GpPointF end;
};

// The same ends before they become floats.
struct SnappedLine {
  Geometry::VPoint<double> start;
  Geometry::VPoint<double> end;
};

// Orders the ends as the GDI device does (top to bottom when their whole x
// are equal, else left to right). Antialiased lines
// keep their coordinates; aliased ones are floored, and horizontal or
// vertical ones end half a pixel short of their far end (at it when dashed)
// and move by a pixel for an even pen width, so that GDI+ inks exactly the
// pixels the line covers.
GdiPlusLine snapLine(bool antialias, bool dashed, int32 penWidth, const Geometry::VPoint<double>& p1,
                     const Geometry::VPoint<double>& p2);
SnappedLine snapLineEnds(bool antialias, bool dashed, int32 penWidth, const Geometry::VPoint<double>& p1,
                         const Geometry::VPoint<double>& p2);

// Rectangles handed to GDI+ stay within -10 .. 7e6 device pixels on each
// axis: an origin further left or up moves to the limit (the far edge
// stays), an extent is capped. The limits are mapped back through the
// device's transform when it only scales and translates; under rotation or
// shear nothing is limited.
// snapRect (aliased) also floors the origin; limitRect (antialiased) does not.
Gdiplus::RectF snapRect(const Geometry::VRect<double>& rect, const Geometry::VTransform<double>& transform);
Gdiplus::RectF limitRect(const Geometry::VRect<double>& rect, const Geometry::VTransform<double>& transform);

// Aliased ellipses: origin floored, size unchanged.
Gdiplus::RectF snapRectOrigin(const Geometry::VRect<double>& rect);

// Truncation of each field to integers.
Gdiplus::Rect toRect(const Geometry::VRect<double>& rect);
Gdiplus::GpPointF toPointF(const Geometry::VPoint<double>& point);
Gdiplus::RectF toRectF(const Geometry::VRect<double>& rect);
Geometry::VRect<double> toVRect(const Gdiplus::RectF& rect);

// True when the transform has no rotation or shear part.
inline bool onlyScalesAndTranslates(const Geometry::VTransform<double>& t) { return t.xy == 0 && t.yx == 0; }

}  // namespace Graphics
}  // namespace Malvor
