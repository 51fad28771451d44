// The player: replays the commands of the library's draw data onto any draw
// device, optionally only the first ones, can mark the recorded clip
// rectangles on top, and leaves no drawing state of the recording saved.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/draw_data_private.h"

namespace Malvor {
namespace Graphics {

class RecordPlayer final
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawPlayer>> {
 public:
  // A new player (one reference), or null when memory runs out.
  static IDrawPlayer* create();

  // E_INVALIDARG for a null device or data that is not the library's own
  // draw data (its resources could not be reached); otherwise S_OK, whatever
  // the device answered.
  ResultCode play(IDrawDevice* device, IDrawData* data, uint32 maxCommands, uint32 flags) override;

  // Replays the first maxCommands commands of data onto device. Commands
  // that name a resource the data does not hold, that need an extension the
  // device lacks or whose class does not match their kind are skipped.
  static void replay(IDrawDevice& device, IDrawDataPrivate& data, uint32 maxCommands, uint32 flags);

 private:
  RecordPlayer() = default;
};

}  // namespace Graphics
}  // namespace Malvor
