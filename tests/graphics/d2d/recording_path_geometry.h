// A path geometry over a real one whose sinks write down every call the
// library makes before passing it on, so arcs and outlines can be checked on
// platforms that draw them wrongly.
#pragma once

#include <d2d1.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

// One sink call: its name and its float arguments in order (points as x, y;
// an arc as end x, end y, radius x, radius y, rotation, sweep, size).
struct SinkCall {
  std::string name;
  std::vector<float> values;
};

class RecordingPathGeometry : public ID2D1PathGeometry {
 public:
  // Over a new geometry of factory; calls are written into calls.
  RecordingPathGeometry(ID2D1Factory* factory, std::vector<SinkCall>* calls);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override;
  HRESULT STDMETHODCALLTYPE GetBounds(const D2D1_MATRIX_3X2_F* m, D2D1_RECT_F* bounds) const override;
  HRESULT STDMETHODCALLTYPE GetWidenedBounds(FLOAT w, ID2D1StrokeStyle* s, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                             D2D1_RECT_F* bounds) const override;
  HRESULT STDMETHODCALLTYPE StrokeContainsPoint(D2D1_POINT_2F p, FLOAT w, ID2D1StrokeStyle* s,
                                                const D2D1_MATRIX_3X2_F* m, FLOAT t, BOOL* c) const override;
  HRESULT STDMETHODCALLTYPE FillContainsPoint(D2D1_POINT_2F p, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                              BOOL* c) const override;
  HRESULT STDMETHODCALLTYPE CompareWithGeometry(ID2D1Geometry* g, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                                D2D1_GEOMETRY_RELATION* r) const override;
  HRESULT STDMETHODCALLTYPE Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION o, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                     ID2D1SimplifiedGeometrySink* sink) const override;
  HRESULT STDMETHODCALLTYPE Tessellate(const D2D1_MATRIX_3X2_F* m, FLOAT t, ID2D1TessellationSink* s) const override;
  HRESULT STDMETHODCALLTYPE CombineWithGeometry(ID2D1Geometry* g, D2D1_COMBINE_MODE c, const D2D1_MATRIX_3X2_F* m,
                                                FLOAT t, ID2D1SimplifiedGeometrySink* s) const override;
  HRESULT STDMETHODCALLTYPE Outline(const D2D1_MATRIX_3X2_F* m, FLOAT t, ID2D1SimplifiedGeometrySink* s) const override;
  HRESULT STDMETHODCALLTYPE ComputeArea(const D2D1_MATRIX_3X2_F* m, FLOAT t, FLOAT* a) const override;
  HRESULT STDMETHODCALLTYPE ComputeLength(const D2D1_MATRIX_3X2_F* m, FLOAT t, FLOAT* l) const override;
  HRESULT STDMETHODCALLTYPE ComputePointAtLength(FLOAT l, const D2D1_MATRIX_3X2_F* m, FLOAT t, D2D1_POINT_2F* p,
                                                 D2D1_POINT_2F* u) const override;
  HRESULT STDMETHODCALLTYPE Widen(FLOAT w, ID2D1StrokeStyle* s, const D2D1_MATRIX_3X2_F* m, FLOAT t,
                                  ID2D1SimplifiedGeometrySink* sink) const override;
  HRESULT STDMETHODCALLTYPE Open(ID2D1GeometrySink** sink) override;
  HRESULT STDMETHODCALLTYPE Stream(ID2D1GeometrySink* sink) const override;
  HRESULT STDMETHODCALLTYPE GetSegmentCount(UINT32* count) const override;
  HRESULT STDMETHODCALLTYPE GetFigureCount(UINT32* count) const override;

 private:
  ~RecordingPathGeometry() = default;

  LONG count = 1;
  Microsoft::WRL::ComPtr<ID2D1PathGeometry> real;
  std::vector<SinkCall>* calls;
};

}  // namespace TestSupport
}  // namespace Malvor
