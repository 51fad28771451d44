/*
 * Queries the given factory for its IFactory interface and builds the legacy adapter on the
 * answer, returning null when the query or allocation fails.
 */
#include "graphics/entry/compatible_factory_wrap.h"

#include "graphics/entry/compatible_factory.h"

#include <new>

namespace Malvor {
namespace Graphics {
namespace OldCompat {

IFactory* wrapInCompatibleFactory(Graphics::IFactory* factory) {
  if (!factory) return nullptr;
  QueryPtr<Graphics::IFactory> current(factory);
  if (!current) return nullptr;
  return new (std::nothrow) CompatibleFactory(current.get());
}

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
