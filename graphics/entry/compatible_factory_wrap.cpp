#include "graphics/entry/compatible_factory_wrap.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {

// The legacy interface set is not served yet: no adapter can be made.
IFactory* wrapInCompatibleFactory(Graphics::IFactory*) { return nullptr; }

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
