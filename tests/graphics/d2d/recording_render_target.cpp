/*
 * Wraps a Direct2D render target so that tests can check the drawing requests made to it. A
 * drawing call first adds its name to calls, some add details to vectors of their own, and then
 * the wrapped target carries it out; fills of recording meshes are the exception and stop here.
 * Transform, antialias mode and other state live only in the wrapped target and are read back from
 * it when a record needs them. Records pile up over the life of the object, since no method here
 * empties them.
 */
#include "tests/graphics/d2d/recording_render_target.h"
#include "platform/com_adopt.h"

#include <algorithm>

namespace Malvor {
namespace TestSupport {

// Inside the parentheses inner is the parameter, outside it the member. The reference count starts
// at 1, so the creator takes over that reference and ends it with Release.
RecordingRenderTarget::RecordingRenderTarget(ID2D1RenderTarget* inner) : inner(inner) {}

// Compares whole names, case included: after BeginDraw, Clear and EndDraw, count("Draw") is 0 and
// count("Clear") is 1. A name that no method records also gives 0.
int RecordingRenderTarget::count(const std::string& name) const {
  return int(std::count(calls.begin(), calls.end(), name));
}

HRESULT RecordingRenderTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // A request for a newer interface, such as ID2D1DeviceContext, falls through to E_NOINTERFACE
  // with *out set to null, even if the wrapped target would have answered it.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1Resource) || iid == __uuidof(ID2D1RenderTarget)) {
    *out = static_cast<ID2D1RenderTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The interlocked functions return the new value, which is what AddRef and Release have to answer.
ULONG RecordingRenderTarget::AddRef() { return ULONG(InterlockedIncrement(&references)); }

ULONG RecordingRenderTarget::Release() {
  LONG left = InterlockedDecrement(&references);
  // The destructor is private, so this is where the object ends. The count was copied to left
  // beforehand because no member may be read after the delete.
  if (left == 0) delete this;
  return ULONG(left);
}

// Answers the wrapped target's own factory, the same one CreateMesh gives to its recording meshes.
void RecordingRenderTarget::GetFactory(ID2D1Factory** factory) const { inner->GetFactory(factory); }

// Resources are made by the wrapped target and handed out as they are. They therefore belong to it
// and can go straight back into its drawing calls without being unwrapped.
HRESULT RecordingRenderTarget::CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch,
                                            const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) {
  return inner->CreateBitmap(size, data, pitch, properties, bitmap);
}
HRESULT RecordingRenderTarget::CreateBitmapFromWicBitmap(IWICBitmapSource* source,
                                                         const D2D1_BITMAP_PROPERTIES* properties,
                                                         ID2D1Bitmap** bitmap) {
  return inner->CreateBitmapFromWicBitmap(source, properties, bitmap);
}
HRESULT RecordingRenderTarget::CreateSharedBitmap(REFIID iid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                                  ID2D1Bitmap** bitmap) {
  return inner->CreateSharedBitmap(iid, data, properties, bitmap);
}
HRESULT RecordingRenderTarget::CreateBitmapBrush(ID2D1Bitmap* bitmap,
                                                 const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties,
                                                 const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                 ID2D1BitmapBrush** brush) {
  return inner->CreateBitmapBrush(bitmap, bitmapProperties, brushProperties, brush);
}
HRESULT RecordingRenderTarget::CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                                     const D2D1_BRUSH_PROPERTIES* properties,
                                                     ID2D1SolidColorBrush** brush) {
  // The one creation method that leaves a name in calls, so a test can count how many solid
  // brushes were asked for. The name is added before the call goes on, so a failed creation counts
  // too.
  calls.push_back("CreateSolidColorBrush");
  return inner->CreateSolidColorBrush(color, properties, brush);
}
HRESULT RecordingRenderTarget::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT count,
                                                            D2D1_GAMMA gamma, D2D1_EXTEND_MODE extend,
                                                            ID2D1GradientStopCollection** collection) {
  return inner->CreateGradientStopCollection(stops, count, gamma, extend, collection);
}
HRESULT RecordingRenderTarget::CreateLinearGradientBrush(
    const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradientProperties, const D2D1_BRUSH_PROPERTIES* brushProperties,
    ID2D1GradientStopCollection* stops, ID2D1LinearGradientBrush** brush) {
  return inner->CreateLinearGradientBrush(gradientProperties, brushProperties, stops, brush);
}
HRESULT RecordingRenderTarget::CreateRadialGradientBrush(
    const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradientProperties, const D2D1_BRUSH_PROPERTIES* brushProperties,
    ID2D1GradientStopCollection* stops, ID2D1RadialGradientBrush** brush) {
  return inner->CreateRadialGradientBrush(gradientProperties, brushProperties, stops, brush);
}
// The new target comes back unwrapped: what is drawn on it leaves no record here, only the later
// use of its bitmap does.
HRESULT RecordingRenderTarget::CreateCompatibleRenderTarget(const D2D1_SIZE_F* size, const D2D1_SIZE_U* pixelSize,
                                                            const D2D1_PIXEL_FORMAT* format,
                                                            D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                                            ID2D1BitmapRenderTarget** target) {
  return inner->CreateCompatibleRenderTarget(size, pixelSize, format, options, target);
}
HRESULT RecordingRenderTarget::CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) {
  return inner->CreateLayer(size, layer);
}
// With recordMeshes off the mesh is a real one. With it on, the mesh is a RecordingMesh that
// FillMesh will later recognise by its address. Neither way adds a name to calls.
HRESULT RecordingRenderTarget::CreateMesh(ID2D1Mesh** mesh) {
  if (!recordMeshes) return inner->CreateMesh(mesh);
  if (!mesh) return E_POINTER;
  Microsoft::WRL::ComPtr<ID2D1Factory> factory;
  // ComPtr's operator& passes the address of the pointer inside, and factory releases the
  // reference it receives when the method ends.
  inner->GetFactory(&factory);
  Microsoft::WRL::ComPtr<RecordingMesh> made;
  made = adoptCom(new RecordingMesh(factory.Get()));
  // The copy in meshes holds a reference of its own, and Detach below gives the other one to the
  // caller without releasing it. The mesh so stays readable for the test after the drawing code
  // has let it go.
  meshes.push_back(made);
  *mesh = made.Detach();
  return S_OK;
}

void RecordingRenderTarget::DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width,
                                     ID2D1StrokeStyle* style) {
  calls.push_back("DrawLine");
  // RecordedLine is filled in the order of its fields, which puts width and style before brush,
  // unlike the parameters. Its ComPtrs keep the style and brush alive for later comparison, and a
  // null style stays null.
  lines.push_back(RecordedLine{p0, p1, width, style, brush});
  inner->DrawLine(p0, p1, brush, width, style);
}
void RecordingRenderTarget::DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width,
                                          ID2D1StrokeStyle* style) {
  calls.push_back("DrawRectangle");
  inner->DrawRectangle(rect, brush, width, style);
}
void RecordingRenderTarget::FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) {
  calls.push_back("FillRectangle");
  inner->FillRectangle(rect, brush);
}
void RecordingRenderTarget::DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush, FLOAT width,
                                                 ID2D1StrokeStyle* style) {
  calls.push_back("DrawRoundedRectangle");
  inner->DrawRoundedRectangle(rect, brush, width, style);
}
void RecordingRenderTarget::FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) {
  calls.push_back("FillRoundedRectangle");
  inner->FillRoundedRectangle(rect, brush);
}
void RecordingRenderTarget::DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT width,
                                        ID2D1StrokeStyle* style) {
  calls.push_back("DrawEllipse");
  inner->DrawEllipse(ellipse, brush, width, style);
}
void RecordingRenderTarget::FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) {
  calls.push_back("FillEllipse");
  inner->FillEllipse(ellipse, brush);
}
void RecordingRenderTarget::DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width,
                                         ID2D1StrokeStyle* style) {
  calls.push_back("DrawGeometry");
  inner->DrawGeometry(geometry, brush, width, style);
}
void RecordingRenderTarget::FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) {
  calls.push_back("FillGeometry");
  inner->FillGeometry(geometry, brush, opacityBrush);
}
void RecordingRenderTarget::FillMesh(ID2D1Mesh* mesh, ID2D1Brush* brush) {
  calls.push_back("FillMesh");
  // Read before the search below, so that recording meshes and real ones both get an entry, and
  // entry i belongs to the i-th FillMesh.
  meshAntialiasModes.push_back(inner->GetAntialiasMode());
  for (const auto& own : meshes) {
    // Both sides are compared as ID2D1Mesh pointers, since the address of an interface within an
    // object may differ from that of the object.
    if (static_cast<ID2D1Mesh*>(own.Get()) == mesh) {
      // A plain pointer is enough because meshes holds a reference to the same object. The return
      // keeps the mesh from the wrapped target, which did not make it.
      filledMeshes.push_back(own.Get());
      return;
    }
  }
  inner->FillMesh(mesh, brush);
}
void RecordingRenderTarget::FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, D2D1_OPACITY_MASK_CONTENT content,
                                            const D2D1_RECT_F* dest, const D2D1_RECT_F* source) {
  calls.push_back("FillOpacityMask");
  inner->FillOpacityMask(mask, brush, content, dest, source);
}
void RecordingRenderTarget::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity,
                                       D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) {
  calls.push_back("DrawBitmap");
  // One entry for each DrawBitmap, so entry i goes with the i-th "DrawBitmap" in calls. The
  // rectangles and opacity are passed on but not kept.
  bitmapInterpolations.push_back(mode);
  inner->DrawBitmap(bitmap, dest, opacity, mode, source);
}
void RecordingRenderTarget::DrawText(const WCHAR* text, UINT length, IDWriteTextFormat* format, const D2D1_RECT_F* box,
                                     ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options,
                                     DWRITE_MEASURING_MODE measuring) {
  // The Windows headers may define DrawText as a macro that renames the method, but a macro does
  // not reach into a string, so the recorded name stays "DrawText".
  calls.push_back("DrawText");
  inner->DrawText(text, length, format, box, brush, options, measuring);
}
void RecordingRenderTarget::DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                                           D2D1_DRAW_TEXT_OPTIONS options) {
  calls.push_back("DrawTextLayout");
  textLayoutOrigins.push_back(origin);
  // Builds a ComPtr in place, which adds a reference. It is the layout itself and not a copy, so a
  // change made to it after drawing shows in the record as well.
  textLayouts.emplace_back(layout);
  inner->DrawTextLayout(origin, layout, brush, options);
}
void RecordingRenderTarget::DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                                         DWRITE_MEASURING_MODE measuring) {
  calls.push_back("DrawGlyphRun");
  inner->DrawGlyphRun(origin, run, brush, measuring);
}
// State calls from here to GetTags go through without a name in calls: count("SetTransform") is 0
// however often it was called.
void RecordingRenderTarget::SetTransform(const D2D1_MATRIX_3X2_F* transform) { inner->SetTransform(transform); }
void RecordingRenderTarget::GetTransform(D2D1_MATRIX_3X2_F* transform) const { inner->GetTransform(transform); }
void RecordingRenderTarget::SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) { inner->SetAntialiasMode(mode); }
D2D1_ANTIALIAS_MODE RecordingRenderTarget::GetAntialiasMode() const { return inner->GetAntialiasMode(); }
void RecordingRenderTarget::SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) { inner->SetTextAntialiasMode(mode); }
D2D1_TEXT_ANTIALIAS_MODE RecordingRenderTarget::GetTextAntialiasMode() const { return inner->GetTextAntialiasMode(); }
void RecordingRenderTarget::SetTextRenderingParams(IDWriteRenderingParams* params) {
  inner->SetTextRenderingParams(params);
}
void RecordingRenderTarget::GetTextRenderingParams(IDWriteRenderingParams** params) const {
  inner->GetTextRenderingParams(params);
}
void RecordingRenderTarget::SetTags(D2D1_TAG tag1, D2D1_TAG tag2) { inner->SetTags(tag1, tag2); }
void RecordingRenderTarget::GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) const { inner->GetTags(tag1, tag2); }
void RecordingRenderTarget::PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) {
  calls.push_back("PushLayer");
  // Reads through parameters before anything is passed on, so they must not be null here. Each
  // push adds one entry to layerBounds, layerTransforms and layers, which keeps the three in step
  // by index.
  layerBounds.push_back(parameters->contentBounds);
  D2D1_MATRIX_3X2_F transform{};
  // The content bounds are given in the coordinates of the current transform, so they mean little
  // without it. It has to be read now, as later calls may change it.
  inner->GetTransform(&transform);
  layerTransforms.push_back(transform);
  layers.push_back(RecordedLayer{parameters->geometricMask, parameters->opacityBrush, parameters->maskTransform,
                                 parameters->opacity});
  inner->PushLayer(parameters, layer);
}
// Leaves only its name, whose place in calls shows how pushes and pops are nested.
void RecordingRenderTarget::PopLayer() {
  calls.push_back("PopLayer");
  inner->PopLayer();
}
// Not recorded, and its result is the wrapped target's even when overrideEndDraw is set.
HRESULT RecordingRenderTarget::Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) { return inner->Flush(tag1, tag2); }
void RecordingRenderTarget::SaveDrawingState(ID2D1DrawingStateBlock* block) const { inner->SaveDrawingState(block); }
void RecordingRenderTarget::RestoreDrawingState(ID2D1DrawingStateBlock* block) { inner->RestoreDrawingState(block); }
void RecordingRenderTarget::PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) {
  calls.push_back("PushAxisAlignedClip");
  // Copies the rectangle, so rect must not be null and may change afterwards. Unlike PushLayer,
  // this keeps neither the transform nor the antialias mode.
  clips.push_back(*rect);
  inner->PushAxisAlignedClip(rect, mode);
}
void RecordingRenderTarget::PopAxisAlignedClip() {
  calls.push_back("PopAxisAlignedClip");
  inner->PopAxisAlignedClip();
}
void RecordingRenderTarget::Clear(const D2D1_COLOR_F* color) {
  calls.push_back("Clear");
  // Direct2D takes a null colour as transparent black, so that is what gets recorded, and
  // clearColors has one entry for each Clear.
  clearColors.push_back(color ? *color : D2D1_COLOR_F{0, 0, 0, 0});
  inner->Clear(color);
}
void RecordingRenderTarget::BeginDraw() {
  // Starts no new record: after two frames count("BeginDraw") is 2 and the entries of the first
  // frame are still there.
  calls.push_back("BeginDraw");
  inner->BeginDraw();
}
HRESULT RecordingRenderTarget::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  calls.push_back("EndDraw");
  // The wrapped target ends its frame and fills the tags even when the result is overridden.
  // Skipping this call would leave it in the middle of a frame.
  HRESULT hr = inner->EndDraw(tag1, tag2);
  return overrideEndDraw ? endDrawResult : hr;
}
// The struct comes back through result, and the returned pointer is the wrapped target's answer.
// The signature has to match the explicit form in which the platform header declares it; GetSize
// and GetPixelSize work alike.
D2D1_PIXEL_FORMAT* RecordingRenderTarget::GetPixelFormat(D2D1_PIXEL_FORMAT* result) const {
  return inner->GetPixelFormat(result);
}
void RecordingRenderTarget::SetDpi(FLOAT x, FLOAT y) { inner->SetDpi(x, y); }
void RecordingRenderTarget::GetDpi(FLOAT* x, FLOAT* y) const { inner->GetDpi(x, y); }
D2D1_SIZE_F* RecordingRenderTarget::GetSize(D2D1_SIZE_F* result) const { return inner->GetSize(result); }
D2D1_SIZE_U* RecordingRenderTarget::GetPixelSize(D2D1_SIZE_U* result) const { return inner->GetPixelSize(result); }
UINT32 RecordingRenderTarget::GetMaximumBitmapSize() const { return inner->GetMaximumBitmapSize(); }
BOOL RecordingRenderTarget::IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* properties) const {
  return inner->IsSupported(properties);
}

}  // namespace TestSupport
}  // namespace Malvor
