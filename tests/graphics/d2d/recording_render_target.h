// A render target that passes every call to a real one and records what the
// draw device asked of the platform: the stroke styles and end points of
// lines, the clips and layers pushed, the order of fills and frames. It can
// also answer EndDraw with a result of the test's choosing. It answers only
// IUnknown, ID2D1Resource and ID2D1RenderTarget, so a device wrapped around
// it sees a render target that is no device context.
#pragma once

#include "tests/graphics/d2d/recording_mesh.h"

#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

struct RecordedLine {
  D2D1_POINT_2F from;
  D2D1_POINT_2F to;
  float width;
  Microsoft::WRL::ComPtr<ID2D1StrokeStyle> style;
  Microsoft::WRL::ComPtr<ID2D1Brush> brush;
};

// The masks of one PushLayer.
struct RecordedLayer {
  Microsoft::WRL::ComPtr<ID2D1Geometry> geometricMask;
  Microsoft::WRL::ComPtr<ID2D1Brush> opacityBrush;
  D2D1_MATRIX_3X2_F maskTransform;
  float opacity;
};

class RecordingRenderTarget : public ID2D1RenderTarget {
 public:
  // Wraps inner (a reference of its own). The new object has one reference.
  explicit RecordingRenderTarget(ID2D1RenderTarget* inner);

  // What was asked, in order: "FillRectangle", "DrawRectangle",
  // "PushAxisAlignedClip", "PopAxisAlignedClip", "PushLayer", "PopLayer",
  // "BeginDraw", "EndDraw", "Clear", "DrawLine", "FillEllipse", ...
  std::vector<std::string> calls;
  std::vector<RecordedLine> lines;
  std::vector<D2D1_RECT_F> clips;  // every PushAxisAlignedClip rectangle
  std::vector<D2D1_COLOR_F> clearColors;
  // Every PushLayer's content bounds and the transform in force then.
  std::vector<D2D1_RECT_F> layerBounds;
  // Every DrawTextLayout: where it was drawn and the layout drawn.
  std::vector<D2D1_POINT_2F> textLayoutOrigins;
  std::vector<Microsoft::WRL::ComPtr<IDWriteTextLayout>> textLayouts;
  std::vector<D2D1_MATRIX_3X2_F> layerTransforms;
  std::vector<RecordedLayer> layers;
  // The antialias mode in force at each FillMesh, and the interpolation of
  // each DrawBitmap.
  std::vector<D2D1_ANTIALIAS_MODE> meshAntialiasModes;
  std::vector<D2D1_BITMAP_INTERPOLATION_MODE> bitmapInterpolations;
  // Set to hand out recording meshes, kept here, whose fills are recorded
  // and not drawn.
  bool recordMeshes = false;
  std::vector<Microsoft::WRL::ComPtr<RecordingMesh>> meshes;
  // For each FillMesh of a recording mesh, the mesh it filled.
  std::vector<RecordingMesh*> filledMeshes;
  // Set to make EndDraw answer this instead of the inner target's result.
  HRESULT endDrawResult = S_OK;
  bool overrideEndDraw = false;

  // How many of the calls are named so.
  int count(const std::string& name) const;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // ID2D1Resource
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override;
  // ID2D1RenderTarget
  HRESULT STDMETHODCALLTYPE CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch,
                                         const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) override;
  HRESULT STDMETHODCALLTYPE CreateBitmapFromWicBitmap(IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES* properties,
                                                      ID2D1Bitmap** bitmap) override;
  HRESULT STDMETHODCALLTYPE CreateSharedBitmap(REFIID iid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                               ID2D1Bitmap** bitmap) override;
  HRESULT STDMETHODCALLTYPE CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties,
                                              const D2D1_BRUSH_PROPERTIES* brushProperties,
                                              ID2D1BitmapBrush** brush) override;
  HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                                  ID2D1SolidColorBrush** brush) override;
  HRESULT STDMETHODCALLTYPE CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT count, D2D1_GAMMA gamma,
                                                         D2D1_EXTEND_MODE extend,
                                                         ID2D1GradientStopCollection** collection) override;
  HRESULT STDMETHODCALLTYPE CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradientProperties,
                                                      const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                      ID2D1GradientStopCollection* stops,
                                                      ID2D1LinearGradientBrush** brush) override;
  HRESULT STDMETHODCALLTYPE CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradientProperties,
                                                      const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                      ID2D1GradientStopCollection* stops,
                                                      ID2D1RadialGradientBrush** brush) override;
  HRESULT STDMETHODCALLTYPE CreateCompatibleRenderTarget(const D2D1_SIZE_F* size, const D2D1_SIZE_U* pixelSize,
                                                         const D2D1_PIXEL_FORMAT* format,
                                                         D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                                         ID2D1BitmapRenderTarget** target) override;
  HRESULT STDMETHODCALLTYPE CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) override;
  HRESULT STDMETHODCALLTYPE CreateMesh(ID2D1Mesh** mesh) override;
  void STDMETHODCALLTYPE DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width,
                                  ID2D1StrokeStyle* style) override;
  void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width,
                                       ID2D1StrokeStyle* style) override;
  void STDMETHODCALLTYPE FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override;
  void STDMETHODCALLTYPE DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush, FLOAT width,
                                              ID2D1StrokeStyle* style) override;
  void STDMETHODCALLTYPE FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) override;
  void STDMETHODCALLTYPE DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT width,
                                     ID2D1StrokeStyle* style) override;
  void STDMETHODCALLTYPE FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) override;
  void STDMETHODCALLTYPE DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width,
                                      ID2D1StrokeStyle* style) override;
  void STDMETHODCALLTYPE FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) override;
  void STDMETHODCALLTYPE FillMesh(ID2D1Mesh* mesh, ID2D1Brush* brush) override;
  void STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, D2D1_OPACITY_MASK_CONTENT content,
                                         const D2D1_RECT_F* dest, const D2D1_RECT_F* source) override;
  void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity,
                                    D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) override;
  void STDMETHODCALLTYPE DrawText(const WCHAR* text, UINT length, IDWriteTextFormat* format, const D2D1_RECT_F* box,
                                  ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options,
                                  DWRITE_MEASURING_MODE measuring) override;
  void STDMETHODCALLTYPE DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                                        D2D1_DRAW_TEXT_OPTIONS options) override;
  void STDMETHODCALLTYPE DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                                      DWRITE_MEASURING_MODE measuring) override;
  void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) override;
  void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) const override;
  void STDMETHODCALLTYPE SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) override;
  D2D1_ANTIALIAS_MODE STDMETHODCALLTYPE GetAntialiasMode() const override;
  void STDMETHODCALLTYPE SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) override;
  D2D1_TEXT_ANTIALIAS_MODE STDMETHODCALLTYPE GetTextAntialiasMode() const override;
  void STDMETHODCALLTYPE SetTextRenderingParams(IDWriteRenderingParams* params) override;
  void STDMETHODCALLTYPE GetTextRenderingParams(IDWriteRenderingParams** params) const override;
  void STDMETHODCALLTYPE SetTags(D2D1_TAG tag1, D2D1_TAG tag2) override;
  void STDMETHODCALLTYPE GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) const override;
  void STDMETHODCALLTYPE PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) override;
  void STDMETHODCALLTYPE PopLayer() override;
  HRESULT STDMETHODCALLTYPE Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  void STDMETHODCALLTYPE SaveDrawingState(ID2D1DrawingStateBlock* block) const override;
  void STDMETHODCALLTYPE RestoreDrawingState(ID2D1DrawingStateBlock* block) override;
  void STDMETHODCALLTYPE PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) override;
  void STDMETHODCALLTYPE PopAxisAlignedClip() override;
  void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* color) override;
  void STDMETHODCALLTYPE BeginDraw() override;
  HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  D2D1_PIXEL_FORMAT* STDMETHODCALLTYPE GetPixelFormat(D2D1_PIXEL_FORMAT* result) const override;
  void STDMETHODCALLTYPE SetDpi(FLOAT x, FLOAT y) override;
  void STDMETHODCALLTYPE GetDpi(FLOAT* x, FLOAT* y) const override;
  D2D1_SIZE_F* STDMETHODCALLTYPE GetSize(D2D1_SIZE_F* result) const override;
  D2D1_SIZE_U* STDMETHODCALLTYPE GetPixelSize(D2D1_SIZE_U* result) const override;
  UINT32 STDMETHODCALLTYPE GetMaximumBitmapSize() const override;
  BOOL STDMETHODCALLTYPE IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* properties) const override;

 private:
  virtual ~RecordingRenderTarget() = default;

  LONG references = 1;
  Microsoft::WRL::ComPtr<ID2D1RenderTarget> inner;
};

}  // namespace TestSupport
}  // namespace Malvor
