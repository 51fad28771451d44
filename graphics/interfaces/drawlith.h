// The library's two exported functions. A host loads drawlith.dll and calls
// one of them with a back-end name to get a factory; every other service is
// reached through that factory's interfaces.
//
// Back-end names, compared exactly and case-sensitively: "DComp" (Direct2D
// presented through DirectComposition), "D2D" (Direct2D alone), "GDI",
// "GDI+", and "default", which selects "DComp".
#pragma once

#include "foundation/funknown.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {
class IFactory;
}
}  // namespace Graphics
}  // namespace Malvor

extern "C" {

// Makes a new, independent factory of the named back end and returns its
// interface for the identifier `iid` (16 bytes in FUID order) with the only
// reference: one release destroys the factory. Null for a null identifier, a
// null or unknown name, or a factory that lacks the interface.
void* createGraphicsFactory2(const Malvor::uint8* iid, const char* name);

// As createGraphicsFactory2 for IFactory, wrapped for hosts built against the
// legacy interface set. Null for a null or unknown name.
Malvor::Graphics::OldCompat::IFactory* createGraphicsFactory(const char* name);

using CreateGraphicsFactory2Function = void* (*)(const Malvor::uint8* iid, const char* name);
using CreateGraphicsFactoryFunction = Malvor::Graphics::OldCompat::IFactory* (*)(const char* name);
}
