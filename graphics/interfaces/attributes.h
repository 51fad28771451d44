// Host options handed to an image encoder with each frame.
#pragma once

#include "foundation/funknown.h"

namespace Malvor {

// The encoders keep a reference to the options object of each frame until
// the frame is written; they do not read it.
class IAttributes : public FUnknown {};

}  // namespace Malvor
