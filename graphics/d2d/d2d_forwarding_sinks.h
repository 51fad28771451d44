// Simplified geometry sinks that pass a stream of figures on to another
// sink. They live on the stack for one call, so their counts are not used.
#pragma once

#include <d2d1.h>

namespace Malvor {
namespace Graphics {

// Passes the figures on, moved by (dx, dy); keeps the target's fill rule and
// leaves closing the target to its owner, so several streams can be joined.
class OffsetForwardingSink : public ID2D1SimplifiedGeometrySink {
 public:
  OffsetForwardingSink(ID2D1SimplifiedGeometrySink* target, float dx = 0, float dy = 0)
      : target(target), dx(dx), dy(dy) {}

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
    target->BeginFigure(moved(start), begin);
  }
  // One segment at a time: the platform calls these, so nothing here may
  // allocate (and throw into it).
  void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT count) override {
    if (dx == 0 && dy == 0) return target->AddLines(points, count);
    for (UINT i = 0; i < count; ++i) {
      const D2D1_POINT_2F p = moved(points[i]);
      target->AddLines(&p, 1);
    }
  }
  void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT count) override {
    if (dx == 0 && dy == 0) return target->AddBeziers(beziers, count);
    for (UINT i = 0; i < count; ++i) {
      const D2D1_BEZIER_SEGMENT b{moved(beziers[i].point1), moved(beziers[i].point2), moved(beziers[i].point3)};
      target->AddBeziers(&b, 1);
    }
  }
  void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override { target->EndFigure(end); }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

 private:
  D2D1_POINT_2F moved(D2D1_POINT_2F p) const { return D2D1_POINT_2F{p.x + dx, p.y + dy}; }

  ID2D1SimplifiedGeometrySink* target;
  float dx;
  float dy;
};

}  // namespace Graphics
}  // namespace Malvor
