#include "graphics/d2d/d2d_geometry_copies.h"

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

// Passes the figures on to a path geometry's sink and holds the fill rule at
// even-odd, whatever rule the producer announces. Lives on the stack for one
// call, so its count is not used.
class AlternateFillSink : public ID2D1SimplifiedGeometrySink {
 public:
  explicit AlternateFillSink(ID2D1GeometrySink* target) : target(target) {
    target->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1SimplifiedGeometrySink)) {
      *out = static_cast<ID2D1SimplifiedGeometrySink*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
  void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT flags) override { target->SetSegmentFlags(flags); }
  void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override {
    target->BeginFigure(start, begin);
  }
  void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT count) override { target->AddLines(points, count); }
  void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT count) override {
    target->AddBeziers(beziers, count);
  }
  void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override { target->EndFigure(end); }
  // The caller closes the target sink itself.
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

 private:
  ID2D1GeometrySink* target;
};

// A new path geometry filled by write(sink); null when any step fails.
template <class Write>
ComPtr<ID2D1PathGeometry> makePath(ID2D1Factory* factory, ID2D1Geometry* source, Write write) {
  if (!factory || !source) return nullptr;
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
  HRESULT written = write(sink.Get());
  HRESULT closed = sink->Close();
  if (FAILED(written) || FAILED(closed)) return nullptr;
  return path;
}

}  // namespace

ComPtr<ID2D1PathGeometry> copyWithAlternateFill(ID2D1Factory* factory, ID2D1Geometry* source) {
  return makePath(factory, source, [source](ID2D1GeometrySink* sink) {
    AlternateFillSink filter(sink);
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
