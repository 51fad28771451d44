// The design metrics of a DirectWrite font, read through IDWriteFont1 where
// the platform has it.
#pragma once

#include <dwrite.h>

namespace Malvor {
namespace Graphics {

struct DWDesignMetrics {
  double unitsPerEm = 0;
  double ascent = 0;
  double descent = 0;
  double lineGap = 0;
  double capHeight = 0;
  // Only IDWriteFont1 tells the glyph box.
  bool hasGlyphBox = false;
  double glyphBoxLeft = 0;
  double glyphBoxRight = 0;
};

// False for a null font or one whose design units per em are 0 (a malformed
// font): nothing can be scaled by its metrics.
bool readDesignMetrics(IDWriteFont* font, DWDesignMetrics& out);

}  // namespace Graphics
}  // namespace Malvor
