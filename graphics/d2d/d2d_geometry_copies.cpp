/*
 * Builds new path geometries by letting an existing geometry write its figures into a fresh sink.
 * Both public functions pass their write step to makePath, which creates, opens, fills and closes
 * the path, so callers get either a finished geometry or null.
 */
#include "graphics/d2d/d2d_geometry_copies.h"

#include "graphics/d2d/d2d_forwarding_sinks.h"

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

// A new path geometry filled by write(sink); null when any step fails.
template <class Write>
ComPtr<ID2D1PathGeometry> makePath(ID2D1Factory* factory, ID2D1Geometry* source, Write write) {
  if (!factory || !source) return nullptr;
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
  HRESULT written = write(sink.Get());
  // Close runs even when write failed, and both results count: the sink's figure calls return
  // nothing, so Direct2D reports their errors from Close.
  HRESULT closed = sink->Close();
  if (FAILED(written) || FAILED(closed)) return nullptr;
  return path;
}

}  // namespace

ComPtr<ID2D1PathGeometry> copyWithAlternateFill(ID2D1Factory* factory, ID2D1Geometry* source) {
  return makePath(factory, source, [source](ID2D1GeometrySink* sink) {
    // The forwarding sink ignores the rule the producer announces.
    sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
    // With no offset given, the filter passes runs of lines and curves on whole.
    OffsetForwardingSink filter(sink);
    return source->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES, nullptr, kFlatteningTolerance,
                            &filter);
  });
}

ComPtr<ID2D1PathGeometry> outlineOf(ID2D1Factory* factory, ID2D1Geometry* source) {
  return makePath(factory, source, [source](ID2D1GeometrySink* sink) {
    return source->Outline(nullptr, kFlatteningTolerance, sink);
  });
}

}  // namespace Graphics
}  // namespace Malvor
