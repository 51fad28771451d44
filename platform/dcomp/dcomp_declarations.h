// Declarations of DirectComposition that the mingw-w64 headers lack, written
// from the platform's documented identifiers, error codes and slot order.
#pragma once

#include <windows.h>
#include <dcomp.h>

// Result codes of DirectComposition (documented values).
#ifndef DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED
#define DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED static_cast<HRESULT>(0x88980800L)
#endif
#ifndef DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED
#define DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED static_cast<HRESULT>(0x88980801L)
#endif
#ifndef DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED
#define DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED static_cast<HRESULT>(0x88980802L)
#endif

// Identifiers the mingw-w64 header gives these interfaces without making
// them known to __uuidof.
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IDCompositionSurface, 0xbb8a4953, 0x2c99, 0x4f5a, 0x96, 0xf5, 0x48, 0x19, 0x02, 0x7f, 0xa3, 0xac);
__CRT_UUID_DECL(IDCompositionVirtualSurface, 0xae471c51, 0x5f53, 0x4a24, 0x8d, 0x3e, 0xd0, 0xc3, 0x9c, 0x30, 0xb3, 0xf0);
__CRT_UUID_DECL(IDCompositionVisual, 0x4d93059d, 0x097b, 0x4651, 0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3);
__CRT_UUID_DECL(IDCompositionTarget, 0xeacdd04c, 0x117e, 0x4e17, 0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e, 0x3d, 0x89);
#endif

// The third visual interface (Windows 10): opacity, visibility and 3-D
// properties on top of the debug visual. Overloads sit in the table in the
// order the Windows compilers give them: the animated form before the value.
#ifndef DRAWLITH_HAS_IDCOMPOSITIONVISUAL3
#define DRAWLITH_HAS_IDCOMPOSITIONVISUAL3
struct IDCompositionVisual3 : public IDCompositionVisualDebug {
  virtual HRESULT STDMETHODCALLTYPE SetDepthMode(DCOMPOSITION_DEPTH_MODE mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOffsetZ(IDCompositionAnimation* animation) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOffsetZ(float offsetZ) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOpacity(IDCompositionAnimation* animation) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOpacity(float opacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTransform(IDCompositionTransform3D* transform) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTransform(const D2D_MATRIX_4X4_F& matrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVisible(BOOL visible) = 0;

  // The two-dimensional forms of the base interface stay callable through
  // this interface.
  using IDCompositionVisual::SetTransform;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IDCompositionVisual3, 0x2775f462, 0xb6c1, 0x4015, 0xb0, 0xbe, 0xb3, 0xe7, 0xd6, 0xa4, 0x97, 0x6d);
#endif
#endif
