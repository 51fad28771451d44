/*
 * Stands in front of the host's print job and passes calls on, setting a flag before each one. The
 * flag is never cleared, so it can be read after the system's call has returned. The watch holds
 * one reference on the job from construction to destruction.
 */
#include "graphics/d2d/print_target_watch.h"

#include <new>

namespace Malvor {
namespace Graphics {

PrintTargetWatch* PrintTargetWatch::create(IPrintDocumentPackageTarget* target) {
  if (!target) return nullptr;
  return new (std::nothrow) PrintTargetWatch(target);
}

PrintTargetWatch::PrintTargetWatch(IPrintDocumentPackageTarget* target) : host(target) { host->AddRef(); }

PrintTargetWatch::~PrintTargetWatch() { host->Release(); }

HRESULT PrintTargetWatch::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IPrintDocumentPackageTarget)) {
    *object = static_cast<IPrintDocumentPackageTarget*>(this);
    AddRef();
    return S_OK;
  }
  // The caller gets the host's own object here, whose later calls bypass the watch, so the flag
  // must be set now.
  hostCalled = true;
  return host->QueryInterface(riid, object);
}

ULONG PrintTargetWatch::AddRef() { return ULONG(InterlockedIncrement(&references)); }

ULONG PrintTargetWatch::Release() {
  // The count is kept in a local because the members are gone after the delete.
  const LONG left = InterlockedDecrement(&references);
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT PrintTargetWatch::GetPackageTargetTypes(UINT32* count, GUID** types) {
  hostCalled = true;
  return host->GetPackageTargetTypes(count, types);
}

HRESULT PrintTargetWatch::GetPackageTarget(REFGUID type, REFIID riid, void** target) {
  hostCalled = true;
  return host->GetPackageTarget(type, riid, target);
}

HRESULT PrintTargetWatch::Cancel() {
  hostCalled = true;
  return host->Cancel();
}

}  // namespace Graphics
}  // namespace Malvor
