// The host's print job as handed to the system's print control, watched for
// whether the system asked it anything. A system answer of E_NOTIMPL or
// E_NOINTERFACE means "no print control here" only when the system never
// reached the host's job: once it has, the code may be the job's own.
#pragma once

#include <documenttarget.h>

namespace Malvor {
namespace Graphics {

class PrintTargetWatch : public IPrintDocumentPackageTarget {
 public:
  // A new watch over `target` (a reference of its own) with one reference,
  // or null when out of memory.
  static PrintTargetWatch* create(IPrintDocumentPackageTarget* target);

  // Whether a call was passed on to the host's job.
  bool hostWasCalled() const { return hostCalled; }

  // IUnknown and IPrintDocumentPackageTarget are answered by the watch;
  // every other query and every method go to the host's job.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override;
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override;
  HRESULT STDMETHODCALLTYPE Cancel() override;

 private:
  explicit PrintTargetWatch(IPrintDocumentPackageTarget* target);
  ~PrintTargetWatch();

  IPrintDocumentPackageTarget* host;
  volatile LONG references = 1;
  bool hostCalled = false;
};

}  // namespace Graphics
}  // namespace Malvor
