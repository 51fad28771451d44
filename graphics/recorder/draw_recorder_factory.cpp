#include "graphics/recorder/draw_recorder_factory.h"

#include "graphics/recorder/draw_data.h"
#include "graphics/recorder/record_device.h"
#include "graphics/recorder/record_player.h"

#include <new>

namespace Malvor {
namespace Graphics {

IDrawRecorderFactory* DrawRecorderFactory::create() { return new (std::nothrow) DrawRecorderFactory(); }

ResultCode DrawRecorderFactory::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IDrawRecorderFactory::iid)) || fuidBytesEqual(iid, fuidData(FUnknown::iid))) {
    addRef();
    *obj = static_cast<IDrawRecorderFactory*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

uint32 DrawRecorderFactory::addRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 DrawRecorderFactory::release() {
  const uint32 left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

IDrawRecorder* DrawRecorderFactory::createRecorder(IDrawDevice* target, IFactory* factory,
                                                   const Geometry::VSize<double>* size, bool recordOnly) {
  return RecordDevice::create(target, factory, size, recordOnly);
}

IDrawPlayer* DrawRecorderFactory::createPlayer() { return RecordPlayer::create(); }

IDrawData* DrawRecorderFactory::createDrawData() { return DrawData::create(); }


}  // namespace Graphics
}  // namespace Malvor
