/*
 * Creates, copies, measures and replays vector paths, each held in one Direct2D path geometry.
 * Existing outlines travel by one route: streamAsCubics reduces them to lines and cubics and feeds
 * another sink, which serves cloning, replaying to an accessor and placing text. A Direct2D path
 * geometry can be opened just once and is readable only after its sink is closed. New content
 * therefore goes into a fresh geometry that is opened, given its fill mode, filled and closed, in
 * that order.
 */
#include "graphics/d2d/d2d_path_geometry.h"

#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_forwarding_sinks.h"
#include "graphics/d2d/d2d_geometry_copies.h"
#include "graphics/d2d/d2d_geometry_sink.h"
#include "graphics/d2d/d2d_iterate_sink.h"
#include "graphics/d2d/d2d_path_text_renderer.h"
#include "platform/com_adopt.h"

#include <new>

#include <cmath>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

HRESULT streamAsCubics(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* matrix, ID2D1SimplifiedGeometrySink* target) {
  // The platform may close the sink it streams into, and a fill rule set
  // after the first figure would spoil it; the forwarder keeps both to the
  // target's owner.
  OffsetForwardingSink forward(target);
  return source->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES, matrix, kFlatteningTolerance,
                          &forward);
}

IGraphicsPath* D2DPathGeometryImpl::create(ID2D1PathGeometry* geometry, ID2D1Factory* factory) {
  // Adopted before the first check, so that the caller's reference is released on the early
  // returns too.
  ComPtr<ID2D1PathGeometry> adopted = adoptCom(geometry);
  if (!factory) return nullptr;
  auto* path = new (std::nothrow) D2DPathGeometryImpl;
  if (!path) return nullptr;
  path->factory = factory;
  path->geometry = std::move(adopted);
  return path;
}

IGraphicsPath* D2DPathGeometryImpl::createFromText(ID2D1PathGeometry* geometry, const char16* text,
                                                   IFontFace* font, ID2D1Factory* factory) {
  IPtr<IGraphicsPath> path(create(geometry, factory));
  // The cast holds because create makes no other type. If the text fails, the IPtr drops the path
  // and its geometry with it.
  if (!path || !static_cast<D2DPathGeometryImpl*>(path.get())->appendText(text, font)) return nullptr;
  return path.detach();
}

IGraphicsPathAccessor* D2DPathGeometryImpl::beginEdit() {
  if (!geometry) return nullptr;
  IPtr<D2DGeometrySinkImpl> accessor(new (std::nothrow) D2DGeometrySinkImpl(this));
  if (!accessor || !accessor->openSink()) return nullptr;
  return accessor.detach();
}

ResultCode D2DPathGeometryImpl::getBounds(Geometry::VRect<double>& out) {
  if (!geometry) return S_FALSE;
  D2D1_RECT_F bounds;
  if (FAILED(geometry->GetBounds(nullptr, &bounds))) return S_FALSE;
  // An empty geometry has inverted, infinite bounds.
  if (!(bounds.left <= bounds.right && bounds.top <= bounds.bottom) || !std::isfinite(bounds.right - bounds.left) ||
      !std::isfinite(bounds.bottom - bounds.top))
    return S_FALSE;
  // Edges become origin and size: left 10, top 20, right 40, bottom 60 give {10, 20, 30, 40}. A
  // flat outline, such as a horizontal line, passes the check above with a height of 0.
  out = {double(bounds.left), double(bounds.top), double(bounds.right) - double(bounds.left),
         double(bounds.bottom) - double(bounds.top)};
  return S_OK;
}

IGraphicsPath* D2DPathGeometryImpl::clone(const Geometry::VTransform<double>& matrix) {
  if (!geometry) return nullptr;
  ComPtr<ID2D1PathGeometry> copy;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(&copy)) || FAILED(copy->Open(&sink))) return nullptr;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const D2D1_MATRIX_3X2_F m = toD2DMatrix(matrix);
  const HRESULT streamed = streamAsCubics(geometry.Get(), &m, sink.Get());
  // The sink is closed even after a failed stream, and both results are tested, because Direct2D
  // may report a bad figure only on Close.
  const HRESULT closed = sink->Close();
  if (FAILED(streamed) || FAILED(closed)) return nullptr;
  // Detach hands the copy's reference to create, which releases it itself when it fails.
  auto* path = static_cast<D2DPathGeometryImpl*>(create(copy.Detach(), factory.Get()));
  // Open figures stay open in the copy, so it is framed the same way.
  if (path) path->onlyClosedFigures = onlyClosedFigures;
  return path;
}

ResultCode D2DPathGeometryImpl::iterate(IGraphicsPathAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  // A path without a geometry replays as nothing, and that counts as success.
  if (!geometry) return S_OK;
  IPtr<IterateSink> replay(new (std::nothrow) IterateSink(sink));
  if (!replay) return E_OUTOFMEMORY;
  return SUCCEEDED(streamAsCubics(geometry.Get(), nullptr, replay.get())) ? S_OK : E_FAIL;
}

// Needs two geometries, because the shift to y = 0 is known only once all glyphs are drawn: the
// first collects and measures them, the second, the path's own, receives them moved.
bool D2DPathGeometryImpl::appendText(const char16* text, IFontFace* font) {
  QueryPtr<ID2DFontFace> face(font);
  if (!face || !text || !geometry) return false;
  ComPtr<IDWriteTextLayout> layout = adoptCom(face->createTextLayout(text, nullptr));
  if (!layout) return false;

  ComPtr<ID2D1PathGeometry> glyphs;
  ComPtr<ID2D1GeometrySink> glyphSink;
  if (FAILED(factory->CreatePathGeometry(&glyphs)) || FAILED(glyphs->Open(&glyphSink))) return false;
  glyphSink->SetFillMode(D2D1_FILL_MODE_WINDING);
  IPtr<D2DPathTextRenderer> renderer(new (std::nothrow) D2DPathTextRenderer(glyphSink.Get()));
  if (!renderer) return false;
  const HRESULT drawn = layout->Draw(nullptr, renderer.get(), 0, 0);
  // Close comes first in the test so that it runs whether or not the drawing worked.
  if (FAILED(glyphSink->Close()) || FAILED(drawn)) return false;

  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(geometry->Open(&sink))) return false;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  D2D1_RECT_F bounds;
  HRESULT streamed = glyphs->GetBounds(nullptr, &bounds);
  if (SUCCEEDED(streamed)) {
    // The top of the outline lies at y = 0.
    const D2D1_MATRIX_3X2_F lift = {1, 0, 0, 1, 0, -bounds.top};
    // With bounds.top at 3.5 the matrix moves the outline by -3.5, so its highest point lands on
    // 0; x stays as the layout placed it.
    streamed = streamAsCubics(glyphs.Get(), &lift, sink.Get());
  }
  const HRESULT closed = sink->Close();
  return SUCCEEDED(streamed) && SUCCEEDED(closed);
}

}  // namespace Graphics
}  // namespace Malvor
