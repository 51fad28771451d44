// Presenting drawings: window swap chains with dirty-rectangle lists,
// composition surfaces, composition swap chains (visuals) and print control.
//
// Conventions: results are ResultCode unless another type is given; a
// returned interface marked "borrowed" stays owned by the object that
// returned it, "new" carries one reference for the caller; interface
// arguments are borrowed for the call.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/texture.h"

namespace Malvor {
namespace Graphics {

// A list of rectangles in window pixels. The library's swap chains pass such
// lists to the paint callback; a client may implement one to pass its dirty
// areas in.
class IDirtyRectList : public FUnknown {
 public:
  // Slot 3: appends the rectangle.
  virtual void addRect(const Geometry::VRect<double>& rect) = 0;
  // Slot 4: the number of rectangles.
  virtual int32 getCount() = 0;
  // Slot 5: rectangle `index`, which must be below getCount. The record
  // comes back through the pointer after `this`, as Windows compilers return
  // records from member functions; call the convenience overload below.
  virtual Geometry::VRect<double>* getRect(Geometry::VRect<double>* result, uint32 index) = 0;
  Geometry::VRect<double> getRect(uint32 index) {
    Geometry::VRect<double> r;
    return *getRect(&r, index);
  }
  // Slot 6: the union of all rectangles, returned as getRect returns.
  virtual Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) = 0;
  Geometry::VRect<double> getBounds() {
    Geometry::VRect<double> r;
    return *getBounds(&r);
  }

  MALVOR_DECLARE_IID_BYTES("{D3F77AA9-7F7E-7A4D-B39B-2B493C2C13B3}");
};

// Implemented by the client: paints a window swap chain. The library calls
// it and never queries it.
class IWindowSwapChainPaintCallback : public FUnknown {
 public:
  // Slot 3: draw at least the requested areas on the device (valid only
  // during the call) and add every rectangle really painted to `painted`.
  // The result is ignored.
  virtual ResultCode onPaint(IDrawDevice* device, IDirtyRectList* requested, IDirtyRectList* painted) = 0;

  MALVOR_DECLARE_IID("{D05D4260-E953-4870-BD54-A535BD654215}");
};

// A flip-model swap chain for a window (IFactoryDirect2D::createWindowSwapChain).
// It holds a reference to the factory that made it, whose devices it
// presents with.
class IWindowSwapChain : public FUnknown {
 public:
  // Slot 3: fits the buffers to the window. Call it after creation and after
  // every change of the window's size.
  virtual ResultCode update() = 0;
  // Slot 4: paints the dirty areas through the callback and presents.
  virtual ResultCode draw(IWindowSwapChainPaintCallback* callback, IDirtyRectList* dirty) = 0;
  // Slot 5: moves the pixels of the area by the delta, paints what was
  // uncovered and the extra areas through the callback, and presents.
  virtual ResultCode scroll(IWindowSwapChainPaintCallback* callback, const Geometry::VRect<int32>& area,
                            const Geometry::VPoint<int32>* delta, IDirtyRectList* extra) = 0;
  // Slot 6: the swap chain's draw device (new).
  virtual IDrawDevice* getDrawDevice() = 0;

  MALVOR_DECLARE_IID("{80553C40-EFEC-4BF0-B3BD-B00E4C5CC5D9}");
};

// Handed out by IDirectCompositionSurface::beginDraw; belongs to the surface.
struct DirectCompositionSurfaceDrawContext {
  IDrawDevice* drawDevice = nullptr;  // borrowed: valid until endDraw
  Geometry::VSize<int32> size;        // the surface's size in pixels
};

// A composition surface covering a window's client area
// (IFactoryDirectComposition::createDirectCompositionSurface). It holds a
// reference to the factory that made it.
class IDirectCompositionSurface : public FUnknown {
 public:
  // Slot 3: fits the surface to the window's client area.
  virtual ResultCode updateSize() = 0;
  // Slot 4: starts drawing; the draw context (borrowed), or null.
  virtual DirectCompositionSurfaceDrawContext* beginDraw() = 0;
  // Slot 5: ends the drawing begun with the context.
  virtual ResultCode endDraw(DirectCompositionSurfaceDrawContext* context) = 0;
  // Slot 6: presents what was drawn.
  virtual ResultCode commit(DirectCompositionSurfaceDrawContext* context) = 0;

  MALVOR_DECLARE_IID("{036C7377-6B51-8A49-851B-CE25365D50AD}");
};

// GPU textures on the device of a composition surface (answered by the
// surface).
class IFactoryDirect2DTexture : public FUnknown {
 public:
  // Slot 3: a new CPU-writable texture (one reference for the caller, in
  // *out) of the description's width, height and format, as filled by
  // checkTextureFormat. E_INVALIDARG, with *out null, for a null description
  // or out, a format that is no storage format, a width or height that is
  // not a multiple of the format's chroma alignment, or a size the GPU
  // refuses.
  virtual ResultCode createTexture(const TextureDescription* description, IDrawDeviceTextureV2::ITexture** out) = 0;
  // Slot 4: S_OK and a filled description (the width and height rounded down
  // to the format's chroma alignment, the storage format code) when such a
  // texture can be made. E_INVALIDARG for a null out, a format code that is
  // not accepted or a format the GPU cannot sample and render to. usage does
  // not change the answer.
  virtual ResultCode checkTextureFormat(uint32 width, uint32 height, uint32 textureFormat, uint32 usage,
                                        TextureDescription* out) = 0;

  MALVOR_DECLARE_IID("{3A13FC83-09D7-4A50-AB64-C2FE23CBBB45}");
};

// Implemented by the client: paints part of a composition swap chain. A
// plain class without FUnknown; its one operation is slot 0.
class IDirectCompositionSwapChainPaintCallback {
 public:
  // Slot 0: draw the rectangle on the device, which is valid only during the
  // call.
  virtual void onPaint(IDrawDevice* device, Geometry::VRect<int32> rect) = 0;

 protected:
  ~IDirectCompositionSwapChainPaintCallback() = default;
};

// A DirectComposition visual with its own surface
// (IFactoryDirectCompositionSwapChain). It holds a reference to the factory
// whose visual tree it belongs to.
class IDirectCompositionSwapChain : public FUnknown {
 public:
  // Slot 3: draws the rectangle at once through the callback; S_OK or S_FALSE.
  virtual int32 paint(Geometry::VRect<int32> rect, IDirectCompositionSwapChainPaintCallback& callback) = 0;
  // Slot 4: moves the pixels of the rectangle by the delta.
  virtual ResultCode scroll(Geometry::VRect<int32> rect, Geometry::VPoint<int32> delta) = 0;
  // Slot 5: fades the visual's opacity to the value over the duration in
  // seconds.
  virtual ResultCode setOpacity(float opacity, float duration) = 0;
  // Slot 6: the visual's place among its siblings.
  virtual ResultCode setZOrder(int32 z) = 0;
  // Slot 7: the position relative to the parent visual.
  virtual ResultCode setPosition(const Geometry::VPoint<int32>* position) = 0;
  // Slot 8: the size in pixels.
  virtual ResultCode setSize(const Geometry::VSize<int32>* size) = 0;
  // Slot 9: hands the changes to the composition.
  virtual ResultCode commit() = 0;

  MALVOR_DECLARE_IID("{0E264D1D-A12B-7D4F-8EBD-6B73A97CC199}");
};

// Records pages with a Direct2D draw device and adds them to a print job
// (IFactoryDirect2D::createPrintControl). It holds its own devices and no
// reference to the factory.
class ID2DPrintControl : public FUnknown {
 public:
  // Slot 3: starts a page; its draw device (borrowed), or null.
  virtual IDrawDevice* beginPage() = 0;
  // Slot 4: ends the page begun with the device beginPage returned. S_OK
  // when the page went to the job; E_INVALIDARG for another device (the page
  // stays open); E_FAIL when no page was begun; the platform's failure code
  // when the page could not be recorded (the page is dropped); S_FALSE when
  // the job refused the page.
  virtual ResultCode endPage(IDrawDevice* device) = 0;

  MALVOR_DECLARE_IID("{15F0AC85-9EC1-7E4F-9F97-3734D5B25D2D}");
};

}  // namespace Graphics
}  // namespace Malvor
