// Wraps a factory for the legacy interface set.
#pragma once

#include "graphics/interfaces/ifactory.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {
class IFactory;

// A new adapter over `factory` (which keeps its own references to what it
// needs), with one reference; null when it cannot be made.
IFactory* wrapInCompatibleFactory(Graphics::IFactory* factory);

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
