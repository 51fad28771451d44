// The extension interfaces of the Direct2D draw device that add to its
// drawing state or reuse its drawing operations: bitmap patterns, clipping
// masks, the transform query, high-density bitmaps, meshes, one-time paths,
// the interpolation switch and the colour space.
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_limits.h"
#include "graphics/d2d/d2d_path_geometry.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/path.h"
#include "platform/com_adopt.h"

#include <new>
#include <vector>

namespace Malvor {
namespace Graphics {

namespace {

D2D1_MATRIX_3X2_F translation(double x, double y) {
  return toD2DMatrix(Geometry::VTransform<double>{1, 0, 0, 1, x, y});
}

}  // namespace

// ---------------------------------------------------------------------------
// Bitmap patterns and clipping masks

ResultCode D2DDrawDevice::fillRectWithBitmap(const Geometry::VRect<double>& destRect, IBitmap* bitmap, double alpha) {
  beforeTargetUse();
  QueryPtr<ID2DBitmap> native(bitmap);
  ID2D1Bitmap* copy = native ? native->getD2DBitmap(renderTarget.Get(), d2dDevice.Get()) : nullptr;
  if (!copy || !isD2DNumber(alpha) || !isD2DRect(destRect, top().transform)) return E_INVALIDARG;
  // The bitmap repeats from the rectangle's corner and is cut off at the far edge: 16 units wide
  // in a rectangle at x 100 with width 40, it starts at 100, 116 and 132, and the last tile stops
  // at 140.
  const D2D1_BITMAP_BRUSH_PROPERTIES pattern{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                             D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  // The pattern starts at the rectangle's corner, not at the origin.
  const D2D1_BRUSH_PROPERTIES properties{float(alpha), translation(destRect.x, destRect.y)};
  ComPtr<ID2D1BitmapBrush> brush;
  if (FAILED(renderTarget->CreateBitmapBrush(copy, &pattern, &properties, &brush))) return E_FAIL;
  const D2D1_RECT_F r = toD2DRect(destRect);
  renderTarget->FillRectangle(&r, brush.Get());
  return S_OK;
}

ResultCode D2DDrawDevice::setClippingMask(IBitmap* bitmap, const Geometry::VRect<double>& target, IGraphicsPath* path,
                                          bool pathEvenOdd) {
  beforeTargetUse();
  if ((!bitmap && !path) || !isD2DRect(target, top().transform)) return E_INVALIDARG;
  // The layer is made once and used again for later masks. Making it before the pops means that a
  // failure here leaves the current clip and mask in place.
  if (!maskLayer && FAILED(renderTarget->CreateLayer(nullptr, &maskLayer))) return E_FAIL;
  popMask();
  popClip();
  State& state = top();
  Geometry::VRect<double> bounds = target;
  if (bitmap) {
    QueryPtr<ID2DBitmap> native(bitmap);
    ID2D1Bitmap* copy = native ? native->getD2DBitmap(renderTarget.Get(), d2dDevice.Get()) : nullptr;
    const D2D1_BRUSH_PROPERTIES properties{1.0f, translation(target.x, target.y)};
    ComPtr<ID2D1BitmapBrush> brush;
    if (!copy || FAILED(renderTarget->CreateBitmapBrush(copy, nullptr, &properties, &brush))) return E_FAIL;
    state.maskBrush = brush;
  }
  if (path) {
    QueryPtr<D2DPathGeometry> native(path);
    ComPtr<ID2D1Geometry> geometry = native ? native->getGeometry() : nullptr;
    if (geometry && pathEvenOdd) geometry = makeAlternateFillGeometry(geometry.Get());
    if (!geometry) return E_FAIL;
    state.maskGeometry = geometry;
    // A target with width and height both 0 asks for the path's own bounds, so the layer covers
    // the whole path; any other target is kept and limits the mask.
    if (bounds.width == 0 && bounds.height == 0) path->getBounds(bounds);
  }
  pushMaskLayer(state, bounds, state.transform);
  // The bounds are in the user space of this moment: a restore pushes the
  // mask again under the same transform.
  state.clip = bounds;
  state.maskTransform = state.transform;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Transform query and high-density bitmaps

ResultCode D2DDrawDevice::getTransformMatrix(Geometry::VTransform<double>& out) {
  out = top().transform;
  return S_OK;
}

ResultCode D2DDrawDevice::drawBitmapExt2(IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                                         const Geometry::VPoint<double>& destPoint, double alpha) {
  beforeTargetUse();
  if (!isD2DNumber(scaleFactor)) return E_INVALIDARG;
  // Without a saved level the restore below would pop the caller's.
  if (saveGlobalState() != S_OK) return S_FALSE;
  // With scaleFactor 2, source {0, 0, 50, 20} and destination (10, 10), the transform is halved
  // and the coordinates are doubled: drawBitmap gets source {0, 0, 100, 40} at (20, 20), which
  // lands at (10, 10) with size 50 by 20. The same area thus shows twice the pixels along each
  // side.
  Geometry::VTransform<double> scale;
  scale.scale(scaleFactor, scaleFactor);
  concatTransformMatrix(scale.inverse());
  const Geometry::VPoint<double> origin = scale.transform(destPoint);
  const Geometry::VPoint<double> corner = scale.transform(Geometry::VPoint<double>{sourceRect.x, sourceRect.y});
  const Geometry::VPoint<double> extent =
      scale.transform(Geometry::VPoint<double>{sourceRect.width, sourceRect.height});
  const ResultCode result =
      drawBitmap(bitmap, Geometry::VRect<double>{corner.x, corner.y, extent.x, extent.y}, origin, alpha);
  // No return lies between the successful save and this restore, so the scaled transform does not
  // outlive the call, whatever drawBitmap answered.
  restoreGlobalState();
  return result;
}

// ---------------------------------------------------------------------------
// Meshes

ResultCode D2DDrawDevice::fillMesh(const float* coordinates, uint32 count) {
  beforeTargetUse();
  // The count is in floats, six to a triangle of three x, y pairs: 12 gives two triangles, 8 is
  // refused. This also keeps coordinates[i + 1] in the loop below within range.
  if (!coordinates || count == 0 || count % 6 != 0) return E_INVALIDARG;
  for (uint32 i = 0; i < count; i += 2)
    if (!isD2DPoint({coordinates[i], coordinates[i + 1]}, top().transform)) return E_INVALIDARG;
  if (!ensureBrushes(kDrawFill)) return S_FALSE;
  const uint32 triangleCount = count / 6;
  std::vector<D2D1_TRIANGLE> triangles;
  try {
    triangles.resize(triangleCount);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  for (uint32 i = 0; i < triangleCount; ++i) {
    const float* c = coordinates + 6 * size_t(i);
    triangles[i] = D2D1_TRIANGLE{{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}};
  }
  ComPtr<ID2D1Mesh> mesh;
  ComPtr<ID2D1TessellationSink> sink;
  if (FAILED(renderTarget->CreateMesh(&mesh)) || FAILED(mesh->Open(&sink))) return E_FAIL;
  sink->AddTriangles(triangles.data(), triangleCount);
  // FillMesh needs a mesh whose sink has been closed, so the triangles have to be complete before
  // anything is drawn.
  if (FAILED(sink->Close())) return E_FAIL;
  // The platform fills meshes only without antialiasing.
  const bool antialiased = top().antialiased;
  // The state's flag was read into a local first, so switching back below does not depend on what
  // applyAntialiasing does to the state. Filling a mesh with antialiasing on would put the target
  // into an error state that surfaces at EndDraw.
  if (antialiased) applyAntialiasing(false);
  renderTarget->FillMesh(mesh.Get(), top().fillBrush.Get());
  if (antialiased) applyAntialiasing(true);
  return S_OK;
}

// ---------------------------------------------------------------------------
// One-time paths

ResultCode D2DDrawDevice::drawOneTimePath(const OneTimePath* record) {
  beforeTargetUse();
  if (!record || !record->build) return E_INVALIDARG;
  ComPtr<ID2D1Factory1> factory1;
  ID2D1Factory* f = factory();
  if (!f || FAILED(f->QueryInterface(__uuidof(ID2D1Factory1), reinterpret_cast<void**>(factory1.GetAddressOf()))))
    return E_FAIL;
  ID2D1PathGeometry* geometry = nullptr;
  if (FAILED(factory1->CreatePathGeometry(&geometry))) return E_FAIL;
  IPtr<IGraphicsPath> path(D2DPathGeometryImpl::create(geometry, f));
  if (!path) return E_FAIL;
  IPtr<IGraphicsPathAccessor> accessor(path->beginEdit());
  if (!accessor) return E_FAIL;
  // A builder that returns false cancels the drawing: the path is dropped and S_FALSE tells the
  // caller that nothing was painted.
  if (!record->build(record->context, accessor.get())) return S_FALSE;
  // The accessor is released before drawing so that editing is over when drawPath reads the
  // geometry.
  accessor.reset();
  // Identity means no matrix here: null lets the path draw under the device's own transform, while
  // passing the identity on would replace that transform.
  return drawPath(path.get(), record->drawMode, record->matrix.isIdentity() ? nullptr : &record->matrix);
}

// ---------------------------------------------------------------------------
// Interpolation and colour space

ResultCode D2DDrawDevice::setInterpolationMode(int32 mode) {
  // Other values are ignored and still answered with S_OK. The mode belongs to the top level, and
  // drawBitmapStretched reads it there.
  if (mode == 0 || mode == 1) top().interpolationMode = mode;
  return S_OK;
}

ResultCode D2DDrawDevice::getColorspace(ColorSpaceDescriptor* descriptor) {
  if (!descriptor) return E_INVALIDARG;
  *descriptor = colorspace;
  return S_OK;
}

ResultCode D2DDrawDevice::setColorspace(const ColorSpaceDescriptor* descriptor) {
  if (!descriptor) return E_INVALIDARG;
  // The colour space belongs to the device, not to a level of the state stack, so it is not among
  // the values that a save copies.
  colorspace = *descriptor;
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
