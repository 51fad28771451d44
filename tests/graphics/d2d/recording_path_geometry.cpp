/*
 * Wraps a real Direct2D path geometry so that the calls building it can be checked. Open puts a
 * RecordingSink in front of the real sink; it writes calls into the caller's vector and then
 * forwards them, so the real geometry is built as usual. Queries such as bounds and area are
 * answered by that real geometry. The vector is held by plain pointer and must outlive the
 * geometry and its sinks.
 */
#include "tests/graphics/d2d/recording_path_geometry.h"

namespace Malvor {
namespace TestSupport {

namespace {

// Batches are recorded item by item under the singular name, so a check does not depend on whether
// the caller used the single or the batch method.
class RecordingSink : public ID2D1GeometrySink {
 public:
  RecordingSink(ID2D1GeometrySink* real, std::vector<SinkCall>* calls) : real(real), calls(calls) {}

  // Answers for itself and never asks the real sink, since a pointer obtained from that one would
  // let calls bypass the recording.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1SimplifiedGeometrySink) ||
        iid == __uuidof(ID2D1GeometrySink)) {
      *out = static_cast<ID2D1GeometrySink*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&count)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&count);
    if (left == 0) delete this;
    return ULONG(left);
  }
  // Entries hold only floats, so enums are stored as their numeric value: D2D1_FILL_MODE_WINDING
  // becomes 1.
  void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE mode) override {
    record("SetFillMode", {float(mode)});
    real->SetFillMode(mode);
  }
  // Forwarded without an entry, so segment flags cannot be checked from the recorded calls.
  void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT flags) override { real->SetSegmentFlags(flags); }
  void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN begin) override {
    record("BeginFigure", {p.x, p.y, float(begin)});
    real->BeginFigure(p, begin);
  }
  void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT n) override {
    // Three points give three AddLine entries but are still forwarded as one batch; n = 0 records
    // nothing.
    for (UINT i = 0; i < n; ++i) record("AddLine", {points[i].x, points[i].y});
    real->AddLines(points, n);
  }
  void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* b, UINT n) override {
    for (UINT i = 0; i < n; ++i)
      record("AddBezier", {b[i].point1.x, b[i].point1.y, b[i].point2.x, b[i].point2.y, b[i].point3.x, b[i].point3.y});
    real->AddBeziers(b, n);
  }
  void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override {
    record("EndFigure", {float(end)});
    real->EndFigure(end);
  }
  // The entry is written before the real sink closes, so it shows that Close was called, not that
  // it succeeded; the returned result tells that.
  HRESULT STDMETHODCALLTYPE Close() override {
    record("Close", {});
    return real->Close();
  }
  void STDMETHODCALLTYPE AddLine(D2D1_POINT_2F p) override {
    record("AddLine", {p.x, p.y});
    real->AddLine(p);
  }
  // AddBeziers both records and forwards, so doing either here as well would double the segment.
  // AddQuadraticBezier relies on its batch method in the same way.
  void STDMETHODCALLTYPE AddBezier(const D2D1_BEZIER_SEGMENT* b) override { AddBeziers(b, 1); }
  void STDMETHODCALLTYPE AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* q) override {
    AddQuadraticBeziers(q, 1);
  }
  void STDMETHODCALLTYPE AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* q, UINT n) override {
    // Kept as a quadratic with its control point and end point, four floats, and not turned into a
    // cubic.
    for (UINT i = 0; i < n; ++i) record("AddQuadraticBezier", {q[i].point1.x, q[i].point1.y, q[i].point2.x, q[i].point2.y});
    real->AddQuadraticBeziers(q, n);
  }
  void STDMETHODCALLTYPE AddArc(const D2D1_ARC_SEGMENT* a) override {
    // The segment carries only its end point; the arc's start is the end point in the entry before
    // it.
    record("AddArc", {a->point.x, a->point.y, a->size.width, a->size.height, a->rotationAngle,
                      float(a->sweepDirection), float(a->arcSize)});
    real->AddArc(a);
  }

 private:
  void record(const char* name, std::vector<float> values) { calls->push_back({name, std::move(values)}); }

  // The initial 1 is the reference that Open hands to its caller.
  LONG count = 1;
  // A reference of its own, which keeps the real sink alive after Open's local pointer is gone.
  Microsoft::WRL::ComPtr<ID2D1GeometrySink> real;
  std::vector<SinkCall>* calls;
};

}  // namespace

RecordingPathGeometry::RecordingPathGeometry(ID2D1Factory* factory, std::vector<SinkCall>* calls) : calls(calls) {
  factory->CreatePathGeometry(&real);
}

// Other interfaces are refused instead of being passed to the real geometry, which would hand out
// an object whose sinks do not record.
HRESULT RecordingPathGeometry::QueryInterface(REFIID iid, void** out) {
  if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1Resource) || iid == __uuidof(ID2D1Geometry) ||
      iid == __uuidof(ID2D1PathGeometry)) {
    *out = static_cast<ID2D1PathGeometry*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG RecordingPathGeometry::AddRef() { return ULONG(InterlockedIncrement(&count)); }
ULONG RecordingPathGeometry::Release() {
  const LONG left = InterlockedDecrement(&count);
  // The destructor is private, so the object has to be created with new and ends here.
  if (left == 0) delete this;
  return ULONG(left);
}
// No factory pointer is kept; the real geometry reports the one it was created from.
void RecordingPathGeometry::GetFactory(ID2D1Factory** factory) const { real->GetFactory(factory); }
HRESULT RecordingPathGeometry::GetBounds(const D2D1_MATRIX_3X2_F* m, D2D1_RECT_F* b) const { return real->GetBounds(m, b); }
HRESULT RecordingPathGeometry::GetWidenedBounds(FLOAT w, ID2D1StrokeStyle* s, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                                D2D1_RECT_F* b) const {
  return real->GetWidenedBounds(w, s, m, t, b);
}
HRESULT RecordingPathGeometry::StrokeContainsPoint(D2D1_POINT_2F p, FLOAT w, ID2D1StrokeStyle* s,
                                                   const D2D1_MATRIX_3X2_F* m, FLOAT t, BOOL* c) const {
  return real->StrokeContainsPoint(p, w, s, m, t, c);
}
HRESULT RecordingPathGeometry::FillContainsPoint(D2D1_POINT_2F p, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                                 BOOL* c) const {
  return real->FillContainsPoint(p, m, t, c);
}
HRESULT RecordingPathGeometry::CompareWithGeometry(ID2D1Geometry* g, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                                   D2D1_GEOMETRY_RELATION* r) const {
  return real->CompareWithGeometry(g, m, t, r);
}
// The real geometry writes straight into the caller's sink, so this output leaves no entries in
// `calls`. The same goes for Tessellate, CombineWithGeometry, Outline and Widen.
HRESULT RecordingPathGeometry::Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION o, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                        ID2D1SimplifiedGeometrySink* s) const {
  return real->Simplify(o, m, t, s);
}
HRESULT RecordingPathGeometry::Tessellate(const D2D1_MATRIX_3X2_F* m, FLOAT t, ID2D1TessellationSink* s) const {
  return real->Tessellate(m, t, s);
}
HRESULT RecordingPathGeometry::CombineWithGeometry(ID2D1Geometry* g, D2D1_COMBINE_MODE c, const D2D1_MATRIX_3X2_F* m,
                                                   FLOAT t, ID2D1SimplifiedGeometrySink* s) const {
  return real->CombineWithGeometry(g, c, m, t, s);
}
HRESULT RecordingPathGeometry::Outline(const D2D1_MATRIX_3X2_F* m, FLOAT t, ID2D1SimplifiedGeometrySink* s) const {
  return real->Outline(m, t, s);
}
HRESULT RecordingPathGeometry::ComputeArea(const D2D1_MATRIX_3X2_F* m, FLOAT t, FLOAT* a) const {
  return real->ComputeArea(m, t, a);
}
HRESULT RecordingPathGeometry::ComputeLength(const D2D1_MATRIX_3X2_F* m, FLOAT t, FLOAT* l) const {
  return real->ComputeLength(m, t, l);
}
HRESULT RecordingPathGeometry::ComputePointAtLength(FLOAT l, const D2D1_MATRIX_3X2_F* m, FLOAT t, D2D1_POINT_2F* p,
                                                    D2D1_POINT_2F* u) const {
  return real->ComputePointAtLength(l, m, t, p, u);
}
HRESULT RecordingPathGeometry::Widen(FLOAT w, ID2D1StrokeStyle* s, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                     ID2D1SimplifiedGeometrySink* sink) const {
  return real->Widen(w, s, m, t, sink);
}
// Whether opening is allowed is left to the real geometry, so no open or closed state is kept
// here. If it refuses, its error is returned and no RecordingSink is made.
HRESULT RecordingPathGeometry::Open(ID2D1GeometrySink** sink) {
  Microsoft::WRL::ComPtr<ID2D1GeometrySink> realSink;
  const HRESULT hr = real->Open(&realSink);
  if (FAILED(hr)) return hr;
  *sink = new RecordingSink(realSink.Get(), calls);
  return S_OK;
}
// Replays the real geometry into the given sink; `calls` gains entries only if that sink is itself
// a RecordingSink writing to it.
HRESULT RecordingPathGeometry::Stream(ID2D1GeometrySink* sink) const { return real->Stream(sink); }
HRESULT RecordingPathGeometry::GetSegmentCount(UINT32* n) const { return real->GetSegmentCount(n); }
HRESULT RecordingPathGeometry::GetFigureCount(UINT32* n) const { return real->GetFigureCount(n); }

}  // namespace TestSupport
}  // namespace Malvor
