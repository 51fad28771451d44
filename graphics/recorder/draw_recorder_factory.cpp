/*
 * Hands out the recorder's devices, players and empty draw data by passing the request on to the
 * static create() of the class that does the work, so a null from DrawData::create() when memory
 * runs out reaches the caller unchanged.
 */
#include "graphics/recorder/draw_recorder_factory.h"

#include "graphics/recorder/draw_data.h"
#include "graphics/recorder/record_device.h"
#include "graphics/recorder/record_player.h"

#include <new>

namespace Malvor {
namespace Graphics {

IDrawRecorderFactory* DrawRecorderFactory::create() { return new (std::nothrow) DrawRecorderFactory(); }

IDrawRecorder* DrawRecorderFactory::createRecorder(IDrawDevice* target, IFactory* factory,
                                                   const Geometry::VSize<double>* size, bool recordOnly) {
  return RecordDevice::create(target, factory, size, recordOnly);
}

IDrawPlayer* DrawRecorderFactory::createPlayer() { return RecordPlayer::create(); }

IDrawData* DrawRecorderFactory::createDrawData() { return DrawData::create(); }


}  // namespace Graphics
}  // namespace Malvor
