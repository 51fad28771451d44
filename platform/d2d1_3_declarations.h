// Direct2D interfaces of the third generation (d2d1_3.h) that the mingw-w64
// headers lack, declared from their documented identifiers and method order.
#pragma once

#include <d2d1_1.h>
#include <dxgicommon.h>


// A producer of pixels that Direct2D draws as an image.
struct ID2D1ImageSource : public ID2D1Image {
  virtual HRESULT STDMETHODCALLTYPE OfferResources() = 0;
  virtual HRESULT STDMETHODCALLTYPE TryReclaimResources(BOOL* resourcesDiscarded) = 0;
};
__CRT_UUID_DECL(ID2D1ImageSource, 0xc9b664e5, 0x74a1, 0x4378, 0x9a, 0xc2, 0xee, 0xfc, 0x37, 0xa3, 0xf4, 0xd8)

// How CreateImageSourceFromDxgi treats its surfaces.
enum D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS {
  D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS_NONE = 0,
  D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS_LOW_QUALITY_PRIMARY_CONVERSION = 1,
};

// The second-generation device context. Only its slots are laid out here;
// the library calls none of them.
struct ID2D1DeviceContext1 : public ID2D1DeviceContext {
  virtual HRESULT STDMETHODCALLTYPE CreateFilledGeometryRealization(ID2D1Geometry* geometry, FLOAT tolerance,
                                                                    IUnknown** realization) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStrokedGeometryRealization(ID2D1Geometry* geometry, FLOAT tolerance,
                                                                     FLOAT strokeWidth, ID2D1StrokeStyle* style,
                                                                     IUnknown** realization) = 0;
  virtual void STDMETHODCALLTYPE DrawGeometryRealization(IUnknown* realization, ID2D1Brush* brush) = 0;
};
__CRT_UUID_DECL(ID2D1DeviceContext1, 0xd37f57e4, 0x6908, 0x459f, 0xa1, 0x99, 0xe7, 0x2f, 0x24, 0xf7, 0x99, 0x87)

// The third-generation device context. The slots before
// CreateImageSourceFromDxgi are laid out with opaque arguments; declare a
// slot's real arguments before calling it.
struct ID2D1DeviceContext2 : public ID2D1DeviceContext1 {
  virtual HRESULT STDMETHODCALLTYPE CreateInk(const void* startPoint, IUnknown** ink) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInkStyle(const void* properties, IUnknown** style) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateGradientMesh(const void* patches, UINT32 count, IUnknown** mesh) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageSourceFromWic(IUnknown* source, UINT32 loadingOptions,
                                                             D2D1_ALPHA_MODE alphaMode, IUnknown** imageSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateLookupTable3D(UINT32 precision, const UINT32* extents, const BYTE* data,
                                                        UINT32 dataCount, const UINT32* strides, IUnknown** table) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageSourceFromDxgi(IDXGISurface** surfaces, UINT32 surfaceCount,
                                                              DXGI_COLOR_SPACE_TYPE colorSpace,
                                                              D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS options,
                                                              ID2D1ImageSource** imageSource) = 0;
};
__CRT_UUID_DECL(ID2D1DeviceContext2, 0x394ea6a3, 0x0c34, 0x4321, 0x95, 0x0b, 0x6c, 0xa2, 0x0f, 0x0b, 0xe6, 0xc7)
