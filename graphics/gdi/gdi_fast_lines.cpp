/*
 * Collects lines as integer point pairs for PolyPolyline and plays them back to an accessor. Each
 * added line puts two points in one vector and a length of 2 in the other, and the two vectors
 * must stay in step because GDI reads them together.
 */
#include "graphics/gdi/gdi_fast_lines.h"

#include "graphics/gdi/gdi_conversions.h"
#include "graphics/gdi/gdi_limits.h"

#include <algorithm>
#include <new>

namespace Malvor {
namespace Graphics {

ResultCode GdiFastLines::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IFastLines::iid)))
    part = static_cast<IFastLines*>(this);
  else if (fuidBytesEqual(iid, fuidData(IFastLinesIterator::iid)))
    part = static_cast<IFastLinesIterator*>(this);
  return answerPart(part, iid, obj);
}

ResultCode GdiFastLines::addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  // The transform in force when the batch is drawn is not known yet, so
  // GdiDrawDevice::drawFastLines checks the points again.
  if (!isGdiPoint(start, {}) || !isGdiPoint(end, {})) return E_INVALIDARG;
  // Capacity grows by doubling from at least ten entries.
  try {
    // Both vectors get their room before either changes, so the three push_backs cannot fail and
    // leave half a line. The first line reserves 10 points, enough for five lines; the sixth finds
    // 12 needed and reserves 24.
    const size_t points = storedPoints.size();
    if (storedPoints.capacity() < points + 2) storedPoints.reserve(std::max<size_t>(2 * (points + 2), 10));
    if (storedLengths.capacity() < points / 2 + 1) storedLengths.reserve(std::max<size_t>(2 * (points / 2 + 1), 10));
  } catch (const std::bad_alloc&) {
    return S_FALSE;
  } catch (const std::length_error&) {
    return S_FALSE;
  }
  POINT line[2];
  toGdiLine(start, end, line);
  storedLengths.push_back(2);
  storedPoints.push_back(line[0]);
  storedPoints.push_back(line[1]);
  return S_OK;
}

ResultCode GdiFastLines::iterate(IFastLinesAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  // The sink gets the converted integer ends, not the coordinates given to addLine. Writing i + 1
  // < size keeps an empty batch from wrapping below zero.
  for (size_t i = 0; i + 1 < storedPoints.size(); i += 2) {
    const POINT& a = storedPoints[i];
    const POINT& b = storedPoints[i + 1];
    sink->addLine({double(a.x), double(a.y)}, {double(b.x), double(b.y)});
  }
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
