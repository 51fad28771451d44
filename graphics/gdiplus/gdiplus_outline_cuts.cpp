#include "graphics/gdiplus/gdiplus_outline_cuts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Malvor {
namespace Graphics {

namespace {

using Point = Geometry::VPoint<double>;

constexpr uint8_t kTypeMask = 0x07;
constexpr uint8_t kStart = 0;
constexpr uint8_t kBezier = 3;
constexpr uint8_t kClosed = 0x80;
// Halvings of a curve at most: a million lines, more than a curve within
// the int32 range needs at a flatness of a hundredth of a pixel.
constexpr int kDeepestHalving = 20;

double distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

Point halfway(const Point& a, const Point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The two halves of a cubic Bezier (p[0..3]) as q[0..3] and q[3..6].
void halve(const Point* p, Point* q) {
  const Point ab = halfway(p[0], p[1]), bc = halfway(p[1], p[2]), cd = halfway(p[2], p[3]);
  const Point abc = halfway(ab, bc), bcd = halfway(bc, cd);
  q[0] = p[0];
  q[1] = ab;
  q[2] = abc;
  q[3] = halfway(abc, bcd);
  q[4] = bcd;
  q[5] = cd;
  q[6] = p[3];
}

// How far the curve's middle lies from the line between its ends (from its
// start when they meet).
double bulge(const Point* p) {
  const Point middle =
      halfway(halfway(halfway(p[0], p[1]), halfway(p[1], p[2])), halfway(halfway(p[1], p[2]), halfway(p[2], p[3])));
  const double chord = distance(p[0], p[3]);
  if (!(chord > 0)) return distance(p[0], middle);
  return std::fabs((p[3].x - p[0].x) * (middle.y - p[0].y) - (p[3].y - p[0].y) * (middle.x - p[0].x)) / chord;
}

// The curve (world points w, the same placed on the device d) halved until
// each half's middle lies within half the flatness of its chord on the
// device, as lines to each half's end. A piece the sink can skip (see
// PartsSink::skips) goes on as its control polygon.
template <class Sink>
void flattenCurve(const Point* w, const Point* d, double flatness, int halvings, Sink& sink) {
  if (sink.skips(w)) {
    for (int i = 1; i <= 3; ++i) sink.lineTo(w[i]);
    return;
  }
  if (halvings == 0 || !(bulge(d) > flatness / 2)) {
    sink.lineTo(w[3]);
    return;
  }
  Point wq[7], dq[7];
  halve(w, wq);
  halve(d, dq);
  flattenCurve(wq, dq, flatness, halvings - 1, sink);
  flattenCurve(wq + 3, dq + 3, flatness, halvings - 1, sink);
}

// Each figure of the outline, flattened, as sink.start(point, closed),
// sink.lineTo(point) and sink.end(); a closed figure begins with its
// closing line.
template <class Sink>
void walkFlattened(const Outline& outline, const Flattening& flattening, Sink& sink) {
  size_t begin = 0;
  while (begin < outline.count) {
    size_t end = begin + 1;
    bool closed = (outline.types[begin] & kClosed) != 0;
    while (end < outline.count && (outline.types[end] & kTypeMask) != kStart)
      closed |= (outline.types[end++] & kClosed) != 0;
    const Point* p = outline.points;
    // GDI+ strokes a closed figure's dashes from its closing line on.
    const bool closingLine = closed && (p[end - 1].x != p[begin].x || p[end - 1].y != p[begin].y);
    sink.start(p[closingLine ? end - 1 : begin], closed);
    if (closingLine) sink.lineTo(p[begin]);
    size_t i = begin + 1;
    while (i < end) {
      if ((outline.types[i] & kTypeMask) == kBezier && i + 2 < end) {
        const Point* curve = &p[i - 1];
        const Point placed[4] = {flattening.toDevice.transform(curve[0]), flattening.toDevice.transform(curve[1]),
                                 flattening.toDevice.transform(curve[2]), flattening.toDevice.transform(curve[3])};
        flattenCurve(curve, placed, flattening.flatness, kDeepestHalving, sink);
        i += 3;
      } else {
        sink.lineTo(p[i++]);
      }
    }
    sink.end();
    begin = end;
  }
}

struct LengthSink {
  double length = 0;
  Point last;
  void start(const Point& p, bool) { last = p; }
  void lineTo(const Point& p) {
    length += distance(last, p);
    last = p;
  }
  void end() {}
  bool skips(const Point*) const { return false; }
};

bool strictlyInside(const Point& p, const Geometry::VRect<double>& area) {
  return p.x > area.x && p.x < area.x + area.width && p.y > area.y && p.y < area.y + area.height;
}

struct PartsSink {
  PartsSink(const DashPattern& pattern, const Geometry::VRect<double>& area)
      : area(area),
        solid(!(pattern.period * pattern.unit > 0)),
        openCutter(pattern, area, parts.open),
        closedCutter(pattern, area, parts.closed) {}
  void start(const Point& p, bool closed) {
    cutter = closed ? &closedCutter : &openCutter;
    cutter->start(p);
    figureStart = p;
    figureClosed = closed;
    firstPart = parts.closed.size();
  }
  void lineTo(const Point& p) { cutter->lineTo(p); }
  // A curve lies within the box of its control points: when the box misses
  // area, so do the curve and its control polygon. Without dashes to keep
  // in step, its length does not matter, and the far pieces of a curve
  // millions of pixels long are left unflattened.
  bool skips(const Point* w) const {
    if (!solid) return false;
    const double left = std::min({w[0].x, w[1].x, w[2].x, w[3].x}), right = std::max({w[0].x, w[1].x, w[2].x, w[3].x});
    const double top = std::min({w[0].y, w[1].y, w[2].y, w[3].y}), bottom = std::max({w[0].y, w[1].y, w[2].y, w[3].y});
    return right < area.x || left > area.x + area.width || bottom < area.y || top > area.y + area.height;
  }
  // A solid closed figure that starts inside area starts its first part and
  // ends its last one there: they are one stretch of the stroke.
  void end() {
    if (!solid || !figureClosed || parts.closed.size() == firstPart || !strictlyInside(figureStart, area)) return;
    std::vector<DashedPart>& closed = parts.closed;
    if (closed.size() == firstPart + 1) {
      parts.rings.push_back(std::move(closed.back()));
    } else {
      DashedPart& first = closed[firstPart];
      DashedPart& last = closed.back();
      last.insert(last.end(), first.begin() + 1, first.end());
      first = std::move(last);
    }
    closed.pop_back();
  }

  Geometry::VRect<double> area;
  bool solid;
  Point figureStart;
  bool figureClosed = false;
  size_t firstPart = 0;
  OutlineParts parts;
  DashedPartCutter openCutter;
  DashedPartCutter closedCutter;
  DashedPartCutter* cutter = &openCutter;
};

}  // namespace

bool curvesReachTooFar(const Outline& outline, const Geometry::VTransform<double>& toDevice) {
  for (size_t i = 1; i < outline.count; ++i) {
    if ((outline.types[i] & kTypeMask) != kBezier) continue;
    for (size_t k = i - 1; k <= i; ++k) {
      if (isBeyondFarthestWholeCurve(toDevice.transform(outline.points[k]))) return true;
    }
  }
  return false;
}

double outlineLengthBound(const Outline& outline) {
  double length = 0;
  size_t figureStart = 0;
  for (size_t i = 0; i < outline.count; ++i) {
    if (i == 0 || (outline.types[i] & kTypeMask) == kStart)
      figureStart = i;
    else
      length += distance(outline.points[i - 1], outline.points[i]);
    const bool figureEnds = i + 1 == outline.count || (outline.types[i + 1] & kTypeMask) == kStart;
    if (figureEnds) length += distance(outline.points[i], outline.points[figureStart]);
  }
  return length;
}

double flattenedOutlineLength(const Outline& outline, const Flattening& flattening) {
  LengthSink sink;
  walkFlattened(outline, flattening, sink);
  return sink.length;
}

OutlineParts dashedOutlinePartsInside(const Outline& outline, const Flattening& flattening, const DashPattern& pattern,
                                      const Geometry::VRect<double>& area) {
  PartsSink sink(pattern, area);
  walkFlattened(outline, flattening, sink);
  return std::move(sink.parts);
}

}  // namespace Graphics
}  // namespace Malvor
