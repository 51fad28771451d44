#include "graphics/recorder/fast_batch_interlayer.h"

#include <new>

namespace Malvor {
namespace Graphics {

namespace {

template <class Batch, class Iterator, class Self>
ResultCode queryBatch(Self* self, IPtr<Batch>& wrapped, const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(Batch::iid)) || fuidBytesEqual(iid, fuidData(FUnknown::iid))) {
    self->addRef();
    *obj = static_cast<Batch*>(self);
    return S_OK;
  }
  if (fuidBytesEqual(iid, fuidData(Iterator::iid))) {
    self->addRef();
    *obj = static_cast<Iterator*>(self);
    return S_OK;
  }
  *obj = nullptr;
  return wrapped ? wrapped->queryInterface(iid, obj) : E_NOINTERFACE;
}

uint32 releaseCount(std::atomic<uint32>& count) { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

}  // namespace

IFastLines* FastLinesInterlayer::create(IFastLines* wrapped) {
  FastLinesInterlayer* made = new (std::nothrow) FastLinesInterlayer(wrapped);
  if (!made && wrapped) wrapped->release();
  return made;
}

ResultCode FastLinesInterlayer::queryInterface(const uint8 iid[16], void** obj) {
  return queryBatch<IFastLines, IFastLinesIterator>(this, wrapped, iid, obj);
}

uint32 FastLinesInterlayer::addRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 FastLinesInterlayer::release() {
  const uint32 left = releaseCount(count);
  if (left == 0) delete this;
  return left;
}

ResultCode FastLinesInterlayer::addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  if (!wrapped) return E_UNEXPECTED;
  try {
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
  return queryBatch<IFastRects, IFastRectsIterator>(this, wrapped, iid, obj);
}

uint32 FastRectsInterlayer::addRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 FastRectsInterlayer::release() {
  const uint32 left = releaseCount(count);
  if (left == 0) delete this;
  return left;
}

ResultCode FastRectsInterlayer::addRect(const Geometry::VRect<double>& rect) {
  if (!wrapped) return E_UNEXPECTED;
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
