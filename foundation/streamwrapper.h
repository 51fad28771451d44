// Presents an IBStream to the Windows Imaging Component and GDI+ as a COM
// IStream.
#pragma once

#include "foundation/ibstream.h"

#include <objidl.h>

namespace Malvor {

// Lives for one call into WIC or GDI+ and is used by one thread: the count
// is plain. Holds one reference to the wrapped stream (which may be null;
// every transfer then fails).
//
// Read, Write and Seek pass the wrapped stream's S_OK or S_FALSE through and
// always set the byte count or new position when asked (0 when nothing
// moved); a failure of the wrapped call becomes STG_E_READFAULT,
// STG_E_WRITEFAULT or STG_E_INVALIDFUNCTION, so a truncated write is never
// taken for a saved image.
class IStreamWrapper : public IStream {
 public:
  explicit IStreamWrapper(IBStream* stream);
  IStreamWrapper(const IStreamWrapper&) = delete;
  IStreamWrapper& operator=(const IStreamWrapper&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* sizeRead) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* sizeWritten) override;

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  // Through the stream's ISizeableStream: S_OK when it resized, S_FALSE when
  // it refused; E_NOTIMPL for a stream without that interface.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* sizeRead,
                                   ULARGE_INTEGER* sizeWritten) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
  // Reports a stream (STGTY_STREAM) without a name, with the stream's size
  // when it can be found; the position is left where it was.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  // No clone is made: STG_E_INSUFFICIENTMEMORY.
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

  virtual ~IStreamWrapper();

 private:
  // Pads the wrapped stream with zeros up to a position past its end that a
  // seek asked for; false when the padding could not be written.
  bool fillGap();

  int32 refCount;
  IBStream* stream;
  // Bytes between the wrapped stream's end, where it is positioned, and the
  // position a seek past the end asked for. A COM stream may be positioned
  // there; the next write fills the gap with zeros.
  int64 gap = 0;
};

}  // namespace Malvor
