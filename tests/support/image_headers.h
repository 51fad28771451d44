// Small image files built byte by byte: headers that name any size with
// few or no pixel bytes behind them (what a hostile file looks like), and
// small complete images to check that decoding still works.
#pragma once

#include "foundation/ftypes.h"

#include <string>

namespace Malvor {
namespace TestSupport {

// A BMP file with a BITMAPINFOHEADER (32 bits per pixel, bottom-up rows for
// a positive height) followed by `pixelBytes` bytes of pixels, each pixel
// the ARGB colour.
std::string bmpFile(int32 width, int32 height, uint32 pixelBytes, uint32 colour = 0xFF00FF00);
// A BMP file with the 12-byte core header's 16-bit size.
std::string bmpCoreFile(uint16 width, uint16 height);
// A PNG signature, an IHDR chunk of that size (8-bit RGBA) with its CRC, and
// IEND: the header of an image without pixel data.
std::string pngFile(uint32 width, uint32 height);
// A GIF with that canvas and one image of the frame's size, a few bytes of
// data.
std::string gifFile(uint16 canvasWidth, uint16 canvasHeight, uint16 frameWidth, uint16 frameHeight);
// A JPEG with an APP0 segment, a baseline frame header of that size and an
// end marker.
std::string jpegFile(uint16 width, uint16 height);
// A TIFF whose first directory holds the width (a LONG) and the length (a
// SHORT), in either byte order.
std::string tiffFile(uint32 width, uint16 height, bool bigEndian);
// A DDS header of that size.
std::string ddsFile(uint32 width, uint32 height);
// An icon whose one entry holds a PNG header of that size, or a bitmap
// information header.
std::string iconFile(uint32 width, uint32 height, bool png);
// An uncompressed 32-bit TGA of that size with `pixelBytes` bytes of
// pixels and the footer of the format's second version.
std::string tgaFile(uint16 width, uint16 height, uint32 pixelBytes);

}  // namespace TestSupport
}  // namespace Malvor
