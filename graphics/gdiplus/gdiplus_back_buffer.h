// The back buffer of double-buffered GDI+ window devices: one shared by the
// process, lent to one device at a time. A device holds the buffer it draws
// on until it ends, so the buffer is never freed or replaced under it.
#pragma once

#include "graphics/gdiplus/gdiplus_native_bitmap.h"

#include <memory>

namespace Malvor {
namespace Graphics {

using GdiPlusBackBufferHolder = std::shared_ptr<GdiPlusNativeBitmap>;

// A buffer at least as large as the update rectangle's right and bottom
// edges and the virtual screen, compatible with target. The shared buffer
// when no other device holds it (replaced by a larger one when too small);
// a buffer of the device's own while another device draws on the shared
// one. Null when GDI+ cannot make one.
GdiPlusBackBufferHolder acquireGdiPlusBackBuffer(int32 right, int32 bottom, Gdiplus::GpGraphics* target);

// Lets go of the shared buffer (a GDI+ factory ends); devices that still
// hold it keep it until they end.
void releaseSharedGdiPlusBackBuffer();

}  // namespace Graphics
}  // namespace Malvor
