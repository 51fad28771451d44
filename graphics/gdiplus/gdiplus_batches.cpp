/*
 * Collects lines and rectangles for drawing in one go. Each add checks its input, snaps it to the
 * positions that will be drawn, reserves room and only then appends, so a refused or failed add
 * leaves the stored geometry as it was. Iterating replays the snapped values, widened back to
 * double, and not the coordinates the caller passed in.
 */
#include "graphics/gdiplus/gdiplus_batches.h"

#include "graphics/gdiplus/gdiplus_limits.h"
#include "graphics/gdiplus/gdiplus_snapping.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

// Room for `more` elements, grown as the batches always grew: to twice the
// needed size, at least 10. False when memory runs out.
template <class T>
bool makeRoom(std::vector<T>& v, size_t more) {
  // A first line needs 2 points and reserves max(4, 10) = 10; the sixth finds those 10 full and
  // reserves 2 * 12 = 24.
  if (v.capacity() >= v.size() + more) return true;
  try {
    v.reserve(std::max<size_t>(2 * (v.size() + more), 10));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

Geometry::VPoint<double> widened(const Gdiplus::GpPointF& p) { return {double(p.X), double(p.Y)}; }

}  // namespace

ResultCode GdiPlusFastLines::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // The interfaces are separate bases at their own addresses, so each cast must match the id asked
  // for.
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IFastLines::iid)))
    part = static_cast<IFastLines*>(this);
  else if (fuidBytesEqual(iid, fuidData(IFastLinesIterator::iid)))
    part = static_cast<IFastLinesIterator*>(this);
  else if (fuidBytesEqual(iid, fuidData(IGdiPlusFastLines::iid)))
    part = static_cast<IGdiPlusFastLines*>(this);
  return answerPart(part, iid, obj);
}

ResultCode GdiPlusFastLines::addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  if (!isGdiPlusPoint(start, {}) || !isGdiPlusPoint(end, {})) return E_INVALIDARG;
  // Room for both points comes first: the two appends then cannot throw, and the points stay in
  // pairs.
  if (!makeRoom(storedPoints, 2)) return S_FALSE;
  GdiPlusLine line = snapLine(antialias, false, penWidth, start, end);
  if (connected && !storedPoints.empty()) {
    const Gdiplus::GpPointF& last = storedPoints.back();
    // Compares snapped positions: after an end at X 10, a start at 10.5 keeps the batch connected
    // and one at 11.5 ends that for good.
    if (std::fabs(line.start.X - last.X) > 1.0f || std::fabs(line.start.Y - last.Y) > 1.0f) connected = false;
  }
  storedPoints.push_back(line.start);
  storedPoints.push_back(line.end);
  return S_OK;
}

ResultCode GdiPlusFastLines::iterate(IFastLinesAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  // Written as i + 1 because size() - 1 would wrap around for an empty batch.
  for (size_t i = 0; i + 1 < storedPoints.size(); i += 2)
    sink->addLine(widened(storedPoints[i]), widened(storedPoints[i + 1]));
  return S_OK;
}

ResultCode GdiPlusFastRects::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IFastRects::iid)))
    part = static_cast<IFastRects*>(this);
  else if (fuidBytesEqual(iid, fuidData(IFastRectsIterator::iid)))
    part = static_cast<IFastRectsIterator*>(this);
  return answerPart(part, iid, obj);
}

ResultCode GdiPlusFastRects::addRect(const Geometry::VRect<double>& rect) {
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
    return E_INVALIDARG;
  const Gdiplus::RectF snapped = snapRect(rect, transform);
  // The limits apply to the snapped rectangle, since that is what gets stored.
  if (!isGdiPlusRect(toVRect(snapped), transform)) return E_INVALIDARG;
  if (!makeRoom(storedRects, 1)) return S_FALSE;
  storedRects.push_back(snapped);
  return S_OK;
}

ResultCode GdiPlusFastRects::iterate(IFastRectsAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  for (const Gdiplus::RectF& r : storedRects) sink->addRect(toVRect(r));
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
