/*
 * Stands between a caller and the target device's batch: an added item is checked, copied and
 * passed on, and the copy stays only if the target accepts the item. iterate() later replays the
 * copies in the order they were added, which is how a recording learns what the batch holds. The
 * line and rectangle classes follow the same steps.
 */
#include "graphics/recorder/fast_batch_interlayer.h"

#include "graphics/recorder/finite_values.h"

#include <new>

namespace Malvor {
namespace Graphics {

namespace {

// A query the interlayer does not answer itself goes to the wrapped batch.
ResultCode orWrapped(ResultCode own, FUnknown* wrapped, const uint8 iid[16], void** obj) {
  // Only E_NOINTERFACE is passed on; a success or another failure of the interlayer's own answer
  // stands.
  return own == E_NOINTERFACE && wrapped ? wrapped->queryInterface(iid, obj) : own;
}

}  // namespace

IFastLines* FastLinesInterlayer::create(IFastLines* wrapped) {
  FastLinesInterlayer* made = new (std::nothrow) FastLinesInterlayer(wrapped);
  // The caller's reference was taken over, and without an object to hold it, it has to be released
  // here.
  if (!made && wrapped) wrapped->release();
  return made;
}

ResultCode FastLinesInterlayer::queryInterface(const uint8 iid[16], void** obj) {
  return orWrapped(ImplementsImpl::queryInterface(iid, obj), wrapped.get(), iid, obj);
}

ResultCode FastLinesInterlayer::addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  if (!wrapped) return E_UNEXPECTED;
  if (!Recorder::allFinite(start, end)) return E_INVALIDARG;
  try {
    // Copied before the target sees it: if the copy fails, the target has received nothing, and if
    // the target refuses, pop_back() takes the copy out again.
    items.push_back({start, end});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const ResultCode result = wrapped->addLine(start, end);
  if (result != S_OK) items.pop_back();
  return result;
}

ResultCode FastLinesInterlayer::iterate(IFastLinesAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  for (const Line& line : items) sink->addLine(line.start, line.end);
  return S_OK;
}

IFastRects* FastRectsInterlayer::create(IFastRects* wrapped) {
  FastRectsInterlayer* made = new (std::nothrow) FastRectsInterlayer(wrapped);
  if (!made && wrapped) wrapped->release();
  return made;
}

ResultCode FastRectsInterlayer::queryInterface(const uint8 iid[16], void** obj) {
  return orWrapped(ImplementsImpl::queryInterface(iid, obj), wrapped.get(), iid, obj);
}

ResultCode FastRectsInterlayer::addRect(const Geometry::VRect<double>& rect) {
  if (!wrapped) return E_UNEXPECTED;
  if (!Recorder::isFiniteValue(rect)) return E_INVALIDARG;
  try {
    items.push_back(rect);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const ResultCode result = wrapped->addRect(rect);
  if (result != S_OK) items.pop_back();
  return result;
}

ResultCode FastRectsInterlayer::iterate(IFastRectsAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  for (const Geometry::VRect<double>& rect : items) sink->addRect(rect);
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
