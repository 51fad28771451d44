// The back buffer of double-buffered GDI window devices: one shared by the
// process, lent to one device at a time. A device holds a reference to the
// buffer it draws on until it ends, so the buffer is never freed or replaced
// under it.
#pragma once

#include "graphics/gdi/igdi_bitmap.h"

namespace Malvor {
namespace Graphics {

// A 32-bit bitmap at least as large as the update rectangle's right and
// bottom edges and the virtual screen (one reference for the caller). The
// shared buffer when no other device holds it (replaced by a larger one when
// too small); a buffer of the device's own while another device draws on the
// shared one. Null when no DIB section of that size can be made.
IPtr<IGdiBitmap> acquireGdiBackBuffer(int32 right, int32 bottom);

// Lets go of the shared buffer (a GDI factory ends); devices that still hold
// it keep it until they end.
void releaseSharedGdiBackBuffer();

}  // namespace Graphics
}  // namespace Malvor
