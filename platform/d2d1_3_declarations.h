// Direct2D interfaces of the third generation (d2d1_3.h) that the mingw-w64
// headers lack, declared from their documented identifiers and method order.
// ID2D1DeviceContext2 stays opaque: the library only passes it along and asks
// for it by identifier; declare its methods here before calling any of them.
#pragma once

#include <d2d1_1.h>

// The third-generation device context (derives from ID2D1DeviceContext1,
// which derives from ID2D1DeviceContext).
struct ID2D1DeviceContext2;
__CRT_UUID_DECL(ID2D1DeviceContext2, 0x394ea6a3, 0x0c34, 0x4321, 0x95, 0x0b, 0x6c, 0xa2, 0x0f, 0x0b, 0xe6, 0xc7)

// A producer of pixels that Direct2D draws as an image.
struct ID2D1ImageSource : public ID2D1Image {
  virtual HRESULT STDMETHODCALLTYPE OfferResources() = 0;
  virtual HRESULT STDMETHODCALLTYPE TryReclaimResources(BOOL* resourcesDiscarded) = 0;
};
__CRT_UUID_DECL(ID2D1ImageSource, 0xc9b664e5, 0x74a1, 0x4378, 0x9a, 0xc2, 0xee, 0xfc, 0x37, 0xa3, 0xf4, 0xd8)
