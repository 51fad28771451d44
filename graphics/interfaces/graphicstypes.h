// The small value types of the drawing interfaces: colours, draw modes, text
// alignment, pixel formats, lock modes, font styles and font metrics.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace Graphics {

// A colour 0xAARRGGBB with straight (not premultiplied) alpha. Every colour
// that crosses an interface has this form.
using ColorARGB = uint32;

// How rectangles, ellipses, paths and fills are drawn; travels as uint8.
// With frame and fill together the fill is drawn first.
enum DrawMode : uint8 {
  kDrawFrame = 1,    // stroke the outline with the pen
  kDrawFill = 2,     // fill with the brush colour
  kDrawEvenOdd = 4,  // fill a path by the even-odd rule (else non-zero winding)
};

// Placement of text in its rectangle; travels as uint32. Without a bit of a
// pair the text is centred in that direction; when both bits of a pair are
// set, left and top win.
enum TextAlignment : uint32 {
  kAlignLeft = 1,
  kAlignRight = 2,
  kAlignTop = 4,
  kAlignBottom = 8,
};

// Byte order of a 32-bit pixel in memory. Every pixel accessor of this
// library reports kPixelFormatBGRA.
enum PixelFormat : int32 {
  kPixelFormatARGB = 0,
  kPixelFormatRGBA = 1,
  kPixelFormatABGR = 2,
  kPixelFormatBGRA = 3,
};

// Bits of IBitmap::lockPixels' mode. Reading is always allowed.
enum BitmapLockMode : uint32 {
  kLockPremultiplied = 1,  // pixels handed out premultiplied (else straight alpha)
  kLockWrite = 2,          // changes are written back when the lock ends
};

// Style bits of a font face (IFontDescription::createFontFace, IFontFace::getStyle).
enum FontStyleFlags : uint32 {
  kFontBold = 1 << 0,
  kFontItalic = 1 << 1,
  kFontUnderline = 1 << 4,
};

// Metrics of a font face in device units.
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double capHeight = 0;
  double maxCharWidth = 0;
};

}  // namespace Graphics
}  // namespace Malvor
