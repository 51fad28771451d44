// The draw device of both Direct2D back ends: one render target, a stack of
// drawing states, and the drawing pass around it.
#pragma once

#include "foundation/funknown.h"
#include "graphics/color/ycbcr_conversion.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/colorspace.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/linestyle.h"
#include "graphics/interfaces/texture.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Malvor {
namespace Graphics {

// Used by one thread at a time; holds no lock. Devices for device contexts
// and bitmaps draw one pass from creation to the last release; devices for
// windows and for existing render targets are driven by their owner through
// beginDraw and endDraw.
class PosTextRenderer;

class D2DDrawDevice
    : public FUnknownImpl::ImplementsImpl<
          QueryInterfaceEnd<RefCounted>,
          Directly<IPermanentDrawDevice, IDrawDeviceExt1, IDrawDeviceExt2, IColorspace, IDrawDeviceGradient,
                   ID2DDrawDevice, ITextDevice, IDrawDeviceMesh, IDrawDeviceTextureV2, IBitmapInterpolationDrawing,
                   IDrawDeviceOneTimePathDrawing>,
          Indirectly<IDrawDevice>> {
 public:
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  // Run once when the device is destroyed, with the device's native-access
  // interface.
  using DestroyCallback = std::function<void(ID2DDrawDevice*)>;
  // Run after each end of a drawing pass and when the device finishes.
  using PostPassCallback = std::function<void()>;

  // How createForHDC draws.
  enum HDCMode : int32 {
    kBindDC = 0,       // a render target bound to the device context
    kBindOwnedDC = 1,  // the same, and the device deletes the context when it finishes
    kOffscreen = 2,    // a bitmap without alpha; the device context is not drawn to
  };

  // How createForBitmap draws.
  enum BitmapMode : int32 {
    kBitmapGpu = 0,
    kBitmapGdiCompatible = 1,
    kBitmapSoftware = 2,
  };

  // One level of the state stack. Brushes, stroke style and mask objects may
  // be shared with the level below (a save copies the references); a level
  // never changes a shared object but replaces its own reference.
  struct State {
    ComPtr<ID2D1DrawingStateBlock> drawingStateBlock;  // the target's state when this level was pushed
    float penWidth = 1.0f;
    LineStyle lineStyle;
    Geometry::VTransform<double> transform;  // user space to target space
    ComPtr<ID2D1SolidColorBrush> textBrush;
    ComPtr<ID2D1SolidColorBrush> fillBrush;
    ComPtr<ID2D1SolidColorBrush> penBrush;
    ComPtr<ID2D1StrokeStyle> strokeStyle;  // null: a solid line
    // In target space, or for a clipping mask in the space of maskTransform;
    // width and height both 0 means no clip.
    Geometry::VRect<double> clip;
    ComPtr<ID2D1Brush> maskBrush;
    ComPtr<ID2D1Geometry> maskGeometry;
    // The transform in force when the clipping mask was set, so that a
    // restore pushes the mask where it was first pushed.
    Geometry::VTransform<double> maskTransform;
    int32 interpolationMode = 1;  // 1 linear, 0 nearest neighbour
    bool antialiased = false;
  };

  // A device on a window render target over the window's client area
  // (premultiplied BGRA, 96 DPI, contents kept between presents), driven by
  // its owner. Its IDrawDevice with one reference, or null.
  static IDrawDevice* createForHWND(ID2D1Factory* factory, HWND window);
  // A device drawing into dc over rect (kBindDC, kBindOwnedDC) or into a
  // bitmap of rect's size (kOffscreen), with its pass begun. Its IDrawDevice
  // with one reference, or null when no target can be made or bound (also
  // for a rectangle beyond the 32-bit pixel range).
  static IDrawDevice* createForHDC(ID2D1Factory* factory, IWICImagingFactory* wicFactory, HDC dc,
                                   const Geometry::VRect<double>& rect, int32 mode, DestroyCallback onDestroy);
  // A device on an existing render target or device context (a reference of
  // its own), driven by its owner. Its IDrawDevice with one reference, or
  // null for a null target.
  static IDrawDevice* createForRenderTarget(ID2D1RenderTarget* target);
  // A device drawing into bitmap (an ID2DBitmap with a WIC bitmap), its pass
  // begun and ended at the last release (d2d_bitmap_draw_devices.cpp).
  // kBitmapGpu renders on device and copies the pixels back at the release,
  // or draws in software when that cannot be made; kBitmapGdiCompatible and
  // kBitmapSoftware draw in software straight into the bitmap's pixels, the
  // first on a GDI-compatible target answering IGDIInterOpDrawDevice. Its
  // IDrawDevice with one reference, or null.
  static IDrawDevice* createForBitmap(ID2D1Factory* factory, ID2D1Device* device, IBitmap* bitmap, int32 mode);
  // A device on the device context of a texture draw device, driven by its
  // owner, that makes and converts textures with device (d2d_draw_device_texture.cpp).
  // Null for a null context.
  static IPtr<D2DDrawDevice> createForTextureTarget(ID2D1DeviceContext* context, ID3D11Device* device);

  // Appends a function run after the next end of a pass (or when the device
  // finishes), in the order added; false when out of memory (not added).
  template <class Function>
  bool addPostPassCallback(Function&& callback) {
    try {
      postPassCallbacks.emplace_back(std::forward<Function>(callback));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // IDrawDevice
  ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) override;
  ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font, ColorARGB color,
                        uint32 alignment) override;
  ResultCode drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                        const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) override;
  ResultCode clearRect(const Geometry::VRect<double>& rect) override;
  ResultCode setDrawAntialiased(bool on) override;
  ResultCode setPenColor(ColorARGB color) override;
  ResultCode setPenWidth(double width) override;
  ResultCode setLineStyle(const LineStyle& style) override;
  ResultCode setBrushColor(ColorARGB color) override;
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) override;
  ResultCode setClip(const Geometry::VRect<double>& rect) override;
  ResultCode saveGlobalState() override;
  ResultCode restoreGlobalState() override;
  IFastLines* createFastLines(uint32 count) override;
  ResultCode drawFastLines(IFastLines* lines) override;
  IFastRects* createFastRects(uint32 count) override;
  ResultCode drawFastRects(IFastRects* rects, uint8 drawMode) override;
  ResultCode getFontMetrics(IFontFace* font, FontMetrics* out) override;
  ResultCode getStringWidth(IFontFace* font, const char16* text, double* width) override;
  ResultCode getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) override;

  // IPermanentDrawDevice
  void beginDraw() override;
  ResultCode endDraw() override;
  ResultCode resize(const Geometry::VSize<double>& size) override;
  ResultCode scroll(const Geometry::VRect<double>& area, int32 dx, int32 dy) override;

  // ID2DDrawDevice
  ID2D1RenderTarget* getRenderTarget() override { return renderTarget.Get(); }
  ID2D1Device* getD2DDevice() override { return d2dDevice.Get(); }

  // IDrawDeviceExt1
  ResultCode fillRectWithBitmap(const Geometry::VRect<double>& destRect, IBitmap* bitmap, double alpha) override;
  ResultCode setClippingMask(IBitmap* bitmap, const Geometry::VRect<double>& target, IGraphicsPath* path,
                             bool pathEvenOdd) override;

  // IDrawDeviceExt2
  ResultCode getTransformMatrix(Geometry::VTransform<double>& out) override;
  ResultCode drawBitmapExt2(IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                            const Geometry::VPoint<double>& destPoint, double alpha) override;

  // IColorspace: the target colour space of Y'CbCr conversion.
  ResultCode getColorspace(ColorSpaceDescriptor* descriptor) override;
  ResultCode setColorspace(const ColorSpaceDescriptor* descriptor) override;

  // IDrawDeviceGradient
  ResultCode drawLinearGradient(IGraphicsPath* path, IGradient* gradient, const Geometry::VPoint<double>& startPoint,
                                const Geometry::VPoint<double>& endPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;
  ResultCode drawRadialGradient(IGraphicsPath* path, IGradient* gradient,
                                const Geometry::VPoint<double>& centerPoint, double radius,
                                const Geometry::VPoint<double>& innerPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;

  // ITextDevice
  ResultCode drawText(const char16* text, const Geometry::VPoint<double>& position, IFontFace* font,
                      ColorARGB color) override;
  bool canDrawTextColor(ColorARGB color) override { return true; }

  // IDrawDeviceMesh
  ResultCode fillMesh(const float* coordinates, uint32 count) override;

  // IDrawDeviceTextureV2 (d2d_draw_device_texture.cpp)
  ResultCode drawTexture(ITexture* texture, const Geometry::VRect<double>& sourceRect,
                         const Geometry::VRect<double>& destRect, double alpha, TextureReleaseCallback callback,
                         void* userData) override;
  ResultCode checkTextureFormat(uint32 width, uint32 height, uint32 textureFormat, uint32 usage,
                                TextureDescription* out) override;
  ResultCode createTexture(const TextureDescription* description, ITexture** out) override;

  // What the target answered to the EndDraw of the last pass (S_OK before the
  // first); endDraw itself reports only target loss.
  HRESULT lastEndDrawResult() const { return endDrawResult; }

  // The Direct3D device behind the target, or null (borrowed).
  ID3D11Device* direct3DDevice();

  // IBitmapInterpolationDrawing
  ResultCode setInterpolationMode(int32 mode) override;

  // IDrawDeviceOneTimePathDrawing
  ResultCode drawOneTimePath(const OneTimePath* path) override;

 protected:
  // Runs first in every slot that draws, changes the drawing state or ends
  // or begins a pass; a device that lends its target out takes it back here.
  virtual void beforeTargetUse() {}

  // Draws the planes of a Y'CbCr texture converted to the device's colour
  // space at `at`; draws nothing when no conversion can serve.
  void drawYCbCr(ID2D1DeviceContext* context, ITexture* texture, ID2D1Bitmap1* const* planes, uint32 planeCount,
                 uint32 format, const D2D1_RECT_F& source, D2D1_POINT_2F at, double alpha);

  // It draws glyph runs with the top state's text brush.
  friend class PosTextRenderer;

  enum Flags : uint32 {
    kOwnerDriven = 1u << 0,
    kClipPushed = 1u << 2,
    kMaskPushed = 1u << 3,
    kFinished = 1u << 4,
    // The target was made here with a Direct2D device of its own (window,
    // device-context and software targets): at the device's end every
    // bitmap drops its copy for that device, so no later device that comes
    // to the same address is handed a dead device's copy.
    kOwnsD2DDevice = 1u << 5,
  };

  D2DDrawDevice() = default;
  // Finishes the device, runs the destroy callback, tells the bitmap registry
  // when its Direct2D device was its own, and releases everything.
  ~D2DDrawDevice() override;

  // Takes the target (a reference of its own) and sets up the first state:
  // aliased edges, the target's device and factory, a drawing-state block.
  void initialize(ID2D1RenderTarget* target, bool ownerDriven);
  // Begins the pass of a device that is not driven by its owner.
  void beginOwnPass();
  // Ends the pass of a device that is not driven by its owner, runs the
  // post-pass callbacks and deletes the owned device context; once only.
  // A subclass that reads the pixels at destruction calls it first.
  void finish();

  State& top() { return states.back(); }
  // The factory of the target, fetched when first needed; may be null.
  ID2D1Factory* factory();

  // A fill brush (kDrawFill) and a pen brush (kDrawFrame) in opaque black
  // where the top state has none; false when one is still missing.
  bool ensureBrushes(uint8 drawMode);
  void setTextColor(ColorARGB color);
  // Builds the top state's stroke style from its line style and pen width.
  void updateStrokeStyle();
  // New path geometries of the device's factory: the figures of geometry
  // with the even-odd fill rule, and its outline; null when not made.
  ComPtr<ID2D1PathGeometry> makeAlternateFillGeometry(ID2D1Geometry* geometry);
  ComPtr<ID2D1PathGeometry> makeOutlineGeometry(ID2D1Geometry* geometry);

  // Recolours (or, when missing or shared with the level below, creates) one
  // of the top state's brushes.
  void setBrush(ComPtr<ID2D1SolidColorBrush> State::*which, ColorARGB color);
  // Pushes an axis-aligned clip over a target-space rectangle under the
  // identity transform, replacing the one pushed before.
  void pushTargetClip(const Geometry::VRect<double>& rect);
  void popClip();
  void popMask();
  // Pushes the level's mask (its geometry and bitmap brush) as a layer over
  // bounds in the user space of transform, the one in force on the target.
  void pushMaskLayer(const State& state, const Geometry::VRect<double>& bounds,
                     const Geometry::VTransform<double>& transform);
  void applyAntialiasing(bool on);

  // Paints a path with a gradient brush made by makeBrush from the brush
  // properties and the gradient's stops; the result of either gradient slot.
  using GradientBrushMaker =
      std::function<ComPtr<ID2D1Brush>(const D2D1_BRUSH_PROPERTIES&, ID2D1GradientStopCollection*)>;
  ResultCode paintWithGradient(IGraphicsPath* path, IGradient* gradient, double opacity,
                               const Geometry::VTransform<double>* matrix, uint8 drawMode,
                               const GradientBrushMaker& makeBrush);

  ComPtr<ID2D1RenderTarget> renderTarget;
  ComPtr<ID2D1Bitmap> scrollBitmap;
  ComPtr<ID2D1Layer> maskLayer;
  ComPtr<ID2D1Device> d2dDevice;
  ComPtr<ID2D1Factory> d2dFactory;
  std::vector<State> states;
  uint32 flags = 0;
  HDC ownedDC = nullptr;
  ColorSpaceDescriptor colorspace = 0x01020202;  // the target of Y'CbCr conversion
  std::vector<PostPassCallback> postPassCallbacks;
  HRESULT endDrawResult = S_OK;
  DestroyCallback destroyCallback;
  // The Direct3D device textures are made on: the one the device's creator
  // handed it, else the one behind the target's DXGI surface once found.
  ComPtr<ID3D11Device> d3dDevice;
  // Converts Y'CbCr textures for drawing; made on first use and kept for the
  // device's life with its effects and pipeline.
  std::unique_ptr<YCbCrConversion> ycbcr;
};

}  // namespace Graphics
}  // namespace Malvor
