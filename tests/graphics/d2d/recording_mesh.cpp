/*
 * Keeps tessellated triangles in memory, with one object serving as both mesh and sink. Open hands
 * that object out as the sink, AddTriangles appends to its list and Close bars any later Open.
 * Mesh and sink references share one count, so the last Release through either interface deletes
 * it.
 */
#include "tests/graphics/d2d/recording_mesh.h"

namespace Malvor {
namespace TestSupport {

HRESULT RecordingMesh::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both bases bring an IUnknown, so identity must go through the same one, ID2D1Mesh, each time.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1Resource) || iid == __uuidof(ID2D1Mesh)) {
    *out = static_cast<ID2D1Mesh*>(this);
  } else if (iid == __uuidof(ID2D1TessellationSink)) {
    *out = static_cast<ID2D1TessellationSink*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG RecordingMesh::Release() {
  const LONG left = InterlockedDecrement(&references);
  if (left == 0) delete this;
  return ULONG(left);
}

void RecordingMesh::GetFactory(ID2D1Factory** out) const {
  *out = factory.Get();
  if (*out) (*out)->AddRef();
}

HRESULT RecordingMesh::Open(ID2D1TessellationSink** sink) {
  if (!sink) return E_POINTER;
  if (closed) return D2DERR_WRONG_STATE;
  *sink = static_cast<ID2D1TessellationSink*>(this);
  AddRef();
  return S_OK;
}

void RecordingMesh::AddTriangles(const D2D1_TRIANGLE* added, UINT32 count) {
  triangles.insert(triangles.end(), added, added + count);
}

HRESULT RecordingMesh::Close() {
  closed = true;
  return S_OK;
}

}  // namespace TestSupport
}  // namespace Malvor
