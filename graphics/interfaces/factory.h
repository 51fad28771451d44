// The factory interfaces. A host gets a factory from createGraphicsFactory2
// (drawlith.h) and reaches every other service through it.
//
// Conventions: a returned interface marked "borrowed" stays owned by the
// factory (do not release it; it lives as long as the factory); "new" carries
// one reference for the caller, who releases it; null means the object is
// not available. Interface arguments are borrowed for the call.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"

#include <dcomptypes.h>
#include <documenttarget.h>

namespace Malvor {
namespace Graphics {

// The common factory of every back end. Every factory implements it as the
// first slots of IFactory2 and answers a query for it with its IFactory2
// part.
class IFactory : public FUnknown {
 public:
  // Slot 3: the bitmap factory (borrowed), made on the first call.
  virtual IBitmapFactory* getBitmapFactory() = 0;
  // Slot 4: the bitmap-filter factory (borrowed), made on the first call.
  virtual IBitmapFilterFactory* getBitmapFilterFactory() = 0;
  // Slot 5: the font collection (borrowed), made on the first call.
  virtual IFontCollection* getFontCollection() = 0;
  // Slot 6: a new empty path, or null.
  virtual IGraphicsPath* createGraphicsPath() = 0;
  // Slot 7: a new device drawing into the bitmap, which must come from this
  // back end; or null. Do not lock the bitmap or draw it elsewhere while the
  // device lives: a Direct2D device on the GPU writes its drawing back into
  // the bitmap only at its last release, and a lock in another pixel layout
  // may give the bitmap new pixel storage the device does not draw into.
  virtual IDrawDevice* createBitmapDrawDevice(IBitmap* target) = 0;
  // Slot 8: a new gradient of `count` colours at the positions (0 to 1) of
  // the parallel array, or null.
  virtual IGradient* createGradient(uint32 count, const ColorARGB* colors, const double* positions) = 0;
  // Slot 9: a new path with the outline of the text laid out in the face, or
  // null.
  virtual IGraphicsPath* createTextPath(const char16* text, IFontFace* face) = 0;

  MALVOR_DECLARE_IID("{48C1CA36-DAB4-4F6D-B005-DCB4AF2543B2}");
};

class IFactory2 : public IFactory {
 public:
  // Slot 10: the draw-recorder factory (borrowed), made on the first call.
  virtual IDrawRecorderFactory* getDrawRecorderFactory() = 0;

  MALVOR_DECLARE_IID("{08944F1B-8BB9-49CF-8C06-7F7479CBB6A7}");
};

// Creation tied to Windows objects (all four back ends).
class IFactoryWin : public FUnknown {
 public:
  // Slot 3: a new short-lived device on the window over the update rectangle
  // (a rectangle whose width or height is not above 0 stands for the whole
  // window). The Direct2D factories return null; the GDI and GDI+ factories
  // return null for a null window. GDI and GDI+ draw into a back buffer that
  // is copied to the window's update rectangle when the device ends; the
  // rectangle is first cut to the window's client area (whole pixels), so
  // the buffer is never larger than what the window shows. A rectangle with
  // nothing inside the client area stands for the whole window, as an empty
  // one does.
  virtual IDrawDevice* createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) = 0;
  // Slot 4: a new device drawing into the device context over rect, or
  // null. Flags:
  // - bit 0: the device takes over dc and deletes it when it ends. When
  //   creation fails (null) the device context stays the caller's to delete.
  // - bit 1 (Direct2D only; GDI and GDI+ ignore it): offscreen mode. The
  //   device draws into a bitmap of rect's size without alpha, cleared at the
  //   start, and never into dc, which it neither draws to nor deletes (bit 0
  //   then has no effect). Null for a rect without a positive width and
  //   height, or of more than 0x1FFFFFFF pixels in whole pixels.
  // Direct2D binds its target to dc over rect (null for a rect of height not
  // above 0). The GDI and GDI+ devices clip to rect (device pixels), every
  // clip set or restored later included, and put user space's origin at its
  // top-left corner. On both, a rect whose width or height truncated to
  // whole pixels is not above 0 stands for the whole device context at its
  // own origin. GDI: null for a rect beyond the int32 range.
  virtual IDrawDevice* createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) = 0;
  // Slot 5: a new device kept for the window and driven by the caller's
  // beginDraw and endDraw. The GDI and GDI+ factories return null.
  virtual IPermanentDrawDevice* createPermanentDrawDeviceHWND(HWND window) = 0;
  // Slot 6: a new face matching the LOGFONTW, or null (also for an lfHeight
  // of INT_MIN). A null record gives null on the Direct2D back ends; the
  // GDI+ factory then takes the screen's current font.
  virtual IFontFace* createFontFromLogFont(const LOGFONTW* logFont) = 0;

  MALVOR_DECLARE_IID("{21EA6D51-46E3-443C-91BA-876D1F1FCC34}");
};

// Direct2D creation (both Direct2D back ends).
class IFactoryDirect2D : public FUnknown {
 public:
  // Slot 3: a new device drawing into the bitmap in software that also
  // answers IGDIInterOpDrawDevice, or null.
  virtual IDrawDevice* createGDIInterOpDrawDevice(IBitmap* target) = 0;
  // Slot 4: a new flip-model swap chain for the window, or null. The swap
  // chain keeps the factory alive: the two may be released in any order.
  virtual IWindowSwapChain* createWindowSwapChain(HWND window) = 0;
  // Slot 5: a new print control adding pages to the print job, or null. The
  // page size is in pixels at the given resolution (dots per inch). The print
  // control holds its own devices and may outlive the factory.
  virtual ID2DPrintControl* createPrintControl(IPrintDocumentPackageTarget* target,
                                               const Geometry::VSize<double>& pageSize,
                                               const Geometry::VSize<double>& dotsPerInch) = 0;

  MALVOR_DECLARE_IID("{DC16696C-EEF9-4142-9773-5D6C69AA2620}");
};

// Bitmap devices that never use the GPU (both Direct2D back ends).
class IFactoryDirect2DExt : public FUnknown {
 public:
  // Slot 3: as IFactory::createBitmapDrawDevice; with softwareOnly set the
  // device never renders on the GPU.
  virtual IDrawDevice* createBitmapDrawDeviceExt(IBitmap* target, bool softwareOnly) = 0;

  MALVOR_DECLARE_IID_BYTES("{CDF236A4-DE9E-5D49-95F1-E39A817AF0FE}");
};

// Composition surfaces (both Direct2D back ends).
class IFactoryDirectComposition : public FUnknown {
 public:
  // Slot 3: a new composition surface covering the window's client area, or
  // null. The surface keeps the factory alive: the two may be released in
  // any order.
  virtual IDirectCompositionSurface* createDirectCompositionSurface(HWND window) = 0;

  MALVOR_DECLARE_IID("{664E5774-7D8D-0143-84CF-35F6F34CDA05}");
};

// Devices that render into GPU textures (both Direct2D back ends).
class IFactoryDirect2DTextures : public FUnknown {
 public:
  // Slot 3: a new texture draw device of the size and texture format code
  // (only 3, 15 and 16 are accepted), or null. The flag has no effect.
  virtual ID2DTextureDrawDevice* createTextureDrawDevice(const Geometry::VSize<int32>* size, uint32 textureFormat,
                                                         bool flag) = 0;
  // Slot 4: whether textures of the format code can be used, by query:
  // 1, Direct2D on the factory's device supports the format's storage format
  // (E_NOINTERFACE when no Direct2D device context can be made); 2, the
  // format's storage format was proven on the factory's adapter by drawing
  // it (the adapter is probed once, on the first such query; where the probe
  // proved nothing the answer is that of query 1); 3, the Direct3D device has feature level
  // 11_0 or higher (the format is not consulted). S_OK when it can, S_FALSE
  // when not and for any other query; E_FAIL when the factory has no GPU
  // devices.
  virtual ResultCode checkTextureFormatSupport(uint32 textureFormat, uint32 query) = 0;

  MALVOR_DECLARE_IID("{8B62F202-DCDC-4630-AF9C-3D6E8E46D2EF}");
};

// Composition swap chains (the "DComp" back end only).
class IFactoryDirectCompositionSwapChain : public FUnknown {
 public:
  // Slot 3: a new swap chain that is the root visual of the window, or null.
  // Every composition swap chain keeps the factory alive (and a child its
  // parent's visual): they may be released in any order.
  virtual IDirectCompositionSwapChain* createCompositionSwapChain(HWND window) = 0;
  // Slot 4: a new swap chain that is a child visual of the parent, or null.
  virtual IDirectCompositionSwapChain* createChildCompositionSwapChain(IDirectCompositionSwapChain* parent) = 0;
  // Slot 5: S_OK when the redraw-area visualisation is on, S_FALSE when off.
  virtual ResultCode isRedrawAreaVisualizationEnabled() = 0;
  // Slot 6: turns the redraw-area visualisation on or off.
  virtual ResultCode setRedrawAreaVisualization(bool on) = 0;
  // Slot 7: waits until the last commit has been composed.
  virtual ResultCode waitForCommitCompletion() = 0;
  // Slot 8: fills the composition's frame statistics.
  virtual ResultCode getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) = 0;

  MALVOR_DECLARE_IID("{8B796360-7D9E-564C-ABE7-AE573A4BD6A7}");
};

}  // namespace Graphics
}  // namespace Malvor
