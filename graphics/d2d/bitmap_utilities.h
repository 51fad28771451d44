// Bitmap helpers shared by the bitmap factories of every back end.
#pragma once

#include "foundation/ibstream.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"

namespace Malvor {
namespace Graphics {

// A new bitmap of factory (one reference for the caller) holding the pixels
// of rect in source. The rectangle is widened to whole pixels (the left and
// top edges rounded down, the right and bottom edges up), and the new
// bitmap has that size. Where the rectangle reaches outside the source only
// the overlapping pixels are copied, to where they lie in the rectangle; the
// rest keeps the pixels a new bitmap of factory starts with. Null when
// factory or source is null, the rectangle does not overlap the source, or
// a bitmap or lock cannot be made; nothing is left behind then.
IBitmap* copyBitmapRect(IBitmapFactory* factory, IBitmap* source, const Geometry::VRect<double>& rect);

// Reads the width (size[0]) and height (size[1]) of a PNG or BMP image from
// the first 26 bytes of stream and puts the stream back where it was. False
// for anything else (the stream is put back too).
bool readPngSize(IBStream* stream, uint32 size[2]);

}  // namespace Graphics
}  // namespace Malvor
