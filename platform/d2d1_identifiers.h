// Identifiers of Direct2D interfaces that the mingw-w64 headers declare
// without attaching them for __uuidof, from their documented values.
#pragma once

#include <d2d1.h>

__CRT_UUID_DECL(ID2D1HwndRenderTarget, 0x2cd90698, 0x12e2, 0x11dc, 0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9)
