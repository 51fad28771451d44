// The screen device context the bitmaps make their DIB sections on.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace Graphics {

// The DC of the whole screen, obtained on first use (once, whichever thread
// asks first) and kept until unload; null when the system gives none.
HDC screenDC();

// Gives the screen DC back; runs at unload.
void releaseScreenDC();

}  // namespace Graphics
}  // namespace Malvor
