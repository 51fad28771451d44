// Wraps a factory for the legacy interface set.
#pragma once

#include "graphics/interfaces/oldcompat.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {

// A new adapter over `factory` (which keeps its own references to what it
// needs), with one reference; null when it cannot be made.
IFactory* wrapInCompatibleFactory(Graphics::IFactory* factory);

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
