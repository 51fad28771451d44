// The library's two exported functions. A host loads drawlith.dll and calls
// one of them with a back-end name to get a factory; every other service is
// reached through that factory's interfaces.
//
// Back-end names, compared exactly and case-sensitively: "DComp" (Direct2D
// presented through DirectComposition), "D2D" (Direct2D alone), "GDI",
// "GDI+", and "default", which selects "DComp".
//
// The interfaces, by area (all in graphics/interfaces/):
// - factory.h: IFactory, IFactory2 and the back-end specific factory interfaces
// - drawdevice.h: IDrawDevice, IPermanentDrawDevice and the device extensions
// - batches.h, path.h, gradient.h: line and rectangle batches, paths, gradients
// - bitmap.h, bitmapfactory.h, codec.h: bitmaps, pixel access, bitmap
//   factories, image codecs and encoders
// - font.h: font collections, families and faces
// - texture.h: GPU textures and the texture draw device
// - colorspace.h: colour spaces and colour management
// - presentation.h: window and composition swap chains, composition
//   surfaces, dirty-rectangle lists, print control
// - filter.h: bitmap filters and the plug-in module contract
// - oldcompat.h: the legacy interface set that createGraphicsFactory serves
// - recorder.h: draw recorder, player and draw data
// - geometry.h, graphicstypes.h, linestyle.h: the value records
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
