// A mesh that keeps the triangles written into it instead of handing them to
// the platform, for recording render targets whose platform has no meshes.
#pragma once

#include <d2d1.h>
#include <wrl/client.h>

#include <vector>

namespace Malvor {
namespace TestSupport {

class RecordingMesh : public ID2D1Mesh, public ID2D1TessellationSink {
 public:
  // factory: what GetFactory answers (a reference of its own). One reference.
  explicit RecordingMesh(ID2D1Factory* factory) : factory(factory) {}

  std::vector<D2D1_TRIANGLE> triangles;
  bool closed = false;

  // IUnknown (both parts)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references)); }
  ULONG STDMETHODCALLTYPE Release() override;
  // ID2D1Resource
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** out) const override;
  // ID2D1Mesh: the sink is the mesh itself.
  HRESULT STDMETHODCALLTYPE Open(ID2D1TessellationSink** sink) override;
  // ID2D1TessellationSink
  void STDMETHODCALLTYPE AddTriangles(const D2D1_TRIANGLE* added, UINT32 count) override;
  HRESULT STDMETHODCALLTYPE Close() override;

 private:
  virtual ~RecordingMesh() = default;

  LONG references = 1;
  Microsoft::WRL::ComPtr<ID2D1Factory> factory;
};

}  // namespace TestSupport
}  // namespace Malvor
