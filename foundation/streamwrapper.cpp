/*
 * Translates COM stream calls into calls on the wrapped IBStream, splitting large transfers and
 * mapping result codes on the way. The two sides differ on positions past the end, so Seek parks
 * the wrapped stream at its end and keeps the excess in gap. While gap is above zero, Read
 * delivers nothing, and the next Write of at least one byte first has fillGap write the zeros. A
 * Seek that lands inside the stream clears gap again.
 */
#include "foundation/streamwrapper.h"

#include <climits>

namespace Malvor {

namespace {
// IBStream moves at most this many bytes per call.
constexpr ULONG kLargestTransfer = ULONG(INT32_MAX);

// The bytes a call reports it moved, believed only within 0..asked.
ULONG movedBytes(int32 reported, ULONG asked) {
  // Clamping keeps the callers' total from passing size, so size - total cannot wrap around. With
  // 100 asked, a reported 150 counts as 100 and a reported -1 as 0.
  if (reported <= 0) return 0;
  return ULONG(reported) < asked ? ULONG(reported) : asked;
}

// The wrapped call's own successes pass through; any other success counts
// as S_FALSE.
HRESULT passedOn(ResultCode result) { return result == S_OK ? S_OK : S_FALSE; }
}  // namespace

IStreamWrapper::IStreamWrapper(IBStream* stream) : refCount(1), stream(stream) {
  if (stream) stream->addRef();
}

IStreamWrapper::~IStreamWrapper() {
  if (stream) stream->release();
}

HRESULT IStreamWrapper::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
    AddRef();
    *object = static_cast<IStream*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG IStreamWrapper::AddRef() { return ULONG(++refCount); }

ULONG IStreamWrapper::Release() {
  // The new count is kept in a local because refCount is gone once the object deletes itself.
  int32 now = --refCount;
  if (now == 0) {
    delete this;
    return 0;
  }
  return ULONG(now);
}

HRESULT IStreamWrapper::Read(void* buffer, ULONG size, ULONG* sizeRead) {
  if (gap > 0) {  // past the end: nothing to read
    if (sizeRead) *sizeRead = 0;
    return S_FALSE;
  }
  ULONG total = 0;
  HRESULT result = S_OK;
  // A size of 0 still makes one call, so the caller gets the wrapped stream's own answer; the size
  // test at the bottom then ends the loop. A request for 3,000,000,000 bytes runs as 2,147,483,647
  // and then 852,516,353. A short count or any result but S_OK stops early.
  while (total < size || size == 0) {
    const ULONG chunk = size - total < kLargestTransfer ? size - total : kLargestTransfer;
    int32 n = 0;
    ResultCode r = stream ? stream->read(buffer ? static_cast<char*>(buffer) + total : nullptr, int32(chunk), &n)
                          : E_UNEXPECTED;
    if (FAILED(r)) {
      result = STG_E_READFAULT;
      break;
    }
    const ULONG moved = movedBytes(n, chunk);
    total += moved;
    result = passedOn(r);
    if (result != S_OK || moved < chunk || size == 0) break;
  }
  if (sizeRead) *sizeRead = total;
  return result;
}

bool IStreamWrapper::fillGap() {
  static const char zeros[4096] = {};
  // A gap of 10,000 goes out as 4096, 4096 and 1808 zeros. The stream is used unchecked here, so
  // the caller must rule out null first.
  while (gap > 0) {
    const int32 chunk = gap < int64(sizeof(zeros)) ? int32(gap) : int32(sizeof(zeros));
    int32 n = 0;
    if (stream->write(const_cast<char*>(zeros), chunk, &n) != S_OK || n != chunk) return false;
    gap -= chunk;
  }
  return true;
}

HRESULT IStreamWrapper::Write(const void* buffer, ULONG size, ULONG* sizeWritten) {
  // An empty write leaves the gap pending, so seeking past the end does not by itself lengthen the
  // stream.
  if (gap > 0 && size > 0 && (!stream || !fillGap())) {
    if (sizeWritten) *sizeWritten = 0;
    return STG_E_WRITEFAULT;
  }
  ULONG total = 0;
  HRESULT result = S_OK;
  while (total < size || size == 0) {
    const ULONG chunk = size - total < kLargestTransfer ? size - total : kLargestTransfer;
    int32 n = 0;
    void* from = buffer ? const_cast<char*>(static_cast<const char*>(buffer)) + total : nullptr;
    ResultCode r = stream ? stream->write(from, int32(chunk), &n) : E_UNEXPECTED;
    // Counted before the failure test, unlike in Read, so bytes that a failing call reports as
    // written still reach sizeWritten.
    const ULONG moved = movedBytes(n, chunk);
    total += moved;
    if (FAILED(r)) {
      result = STG_E_WRITEFAULT;
      break;
    }
    result = passedOn(r);
    if (result != S_OK || moved < chunk || size == 0) break;
  }
  if (sizeWritten) *sizeWritten = total;
  return result;
}

HRESULT IStreamWrapper::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  if (newPosition) newPosition->QuadPart = 0;
  // The origin is handed on unchanged as the IBStream mode, so both numberings must agree.
  if (!stream || origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  int64 position = 0;
  // A relative move from a position past the end counts from that position.
  ResultCode r = origin == STREAM_SEEK_CUR && gap > 0 ? E_INVALIDARG
                                                      : stream->seek(move.QuadPart, int32(origin), &position);
  if (SUCCEEDED(r)) {
    gap = 0;
    if (newPosition) newPosition->QuadPart = ULONGLONG(position < 0 ? 0 : position);
    return passedOn(r);
  }
  // A COM stream may be positioned past its end: the wrapped stream stays
  // at its end and the difference is kept for the next write.
  int64 here = 0, end = 0;
  // The end is measured by moving there, which is also where the wrapped stream has to stand if a
  // gap results; here is kept for going back on failure.
  if (stream->tell(&here) != S_OK || stream->seek(0, IBStream::kSeekEnd, &end) != S_OK)
    return STG_E_INVALIDFUNCTION;
  // With 100 bytes and a gap of 20, the wrapped stream stands at 100 but the caller's position is
  // 120. A relative move of -50 therefore targets 70, which clears the gap, while an absolute move
  // to 150 sets it to 50.
  const int64 base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? here + gap : end;
  // The limit is tested by subtraction because base + move could overflow. A negative move cannot
  // overflow against a base of 0 or more; it can only fall below 0, which becomes the target -1
  // and is refused.
  const bool representable = move.QuadPart >= 0 ? base <= INT64_MAX - move.QuadPart : base + move.QuadPart >= 0;
  const int64 target = representable ? base + move.QuadPart : -1;
  if (target > end) {
    gap = target - end;
  } else if (target < 0 || gap == 0 || stream->seek(target, IBStream::kSeekSet, nullptr) != S_OK) {
    // Refused by the wrapped stream for a reason of its own.
    stream->seek(here, IBStream::kSeekSet, nullptr);
    return STG_E_INVALIDFUNCTION;
  } else {
    gap = 0;
  }
  if (newPosition) newPosition->QuadPart = ULONGLONG(target);
  return S_OK;
}

HRESULT IStreamWrapper::SetSize(ULARGE_INTEGER newSize) {
  IPtr<ISizeableStream> sizeable = QueryPtr<ISizeableStream>(stream);
  if (!sizeable) return E_NOTIMPL;
  // IBStream sizes are signed, so a larger value would turn negative in the cast below.
  if (newSize.QuadPart > ULONGLONG(INT64_MAX)) return S_FALSE;
  return sizeable->setSize(int64(newSize.QuadPart)) == S_OK ? S_OK : S_FALSE;
}

HRESULT IStreamWrapper::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }
// Writes go straight to the wrapped stream, so no data waits here for a commit.
HRESULT IStreamWrapper::Commit(DWORD) { return S_OK; }
HRESULT IStreamWrapper::Revert() { return S_OK; }
HRESULT IStreamWrapper::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return S_OK; }
HRESULT IStreamWrapper::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return S_OK; }

HRESULT IStreamWrapper::Stat(STATSTG* stat, DWORD) {
  if (!stat) return S_OK;
  ZeroMemory(stat, sizeof(*stat));
  stat->type = STGTY_STREAM;
  if (!stream) return S_OK;
  IPtr<ISizeableStream> sizeable = QueryPtr<ISizeableStream>(stream);
  int64 size = 0;
  if (sizeable && sizeable->getSize(&size) == S_OK) {
    stat->cbSize.QuadPart = ULONGLONG(size < 0 ? 0 : size);
    return S_OK;
  }
  // Without a size from ISizeableStream, the end position serves as the size. The return to here
  // also keeps a pending gap valid, since that is counted from the wrapped stream's position. If
  // the end cannot be reached, the size stays 0 from the clearing above.
  int64 here = 0;
  if (stream->tell(&here) == S_OK) {
    int64 end = 0;
    if (stream->seek(0, IBStream::kSeekEnd, &end) == S_OK) stat->cbSize.QuadPart = ULONGLONG(end < 0 ? 0 : end);
    stream->seek(here, IBStream::kSeekSet, nullptr);
  }
  return S_OK;
}

HRESULT IStreamWrapper::Clone(IStream** clone) {
  if (clone) *clone = nullptr;
  return STG_E_INSUFFICIENTMEMORY;
}

}  // namespace Malvor
