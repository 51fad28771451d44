// Turns a Direct2D geometry's stream into the calls of a path accessor: the
// replay of IGraphicsPathIterator::iterate. Made for one iteration.
#pragma once

#include "foundation/fobject.h"
#include "graphics/interfaces/path.h"

#include <d2d1.h>

namespace Malvor {
namespace Graphics {

class IterateSink : public FObject, public ID2D1SimplifiedGeometrySink {
 public:
  MALVOR_FOBJECT_CLASS("IterateSink")

  // Feeds accessor (borrowed for the sink's life).
  explicit IterateSink(IGraphicsPathAccessor* accessor) : accessor(accessor) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return FObject::addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FObject::release(); }

  void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override {}
  void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override;
  void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT count) override;
  void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT count) override;
  void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override;
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

 private:
  IGraphicsPathAccessor* accessor;
  bool figureOpen = false;
};

}  // namespace Graphics
}  // namespace Malvor
