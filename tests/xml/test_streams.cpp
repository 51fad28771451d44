/*
 * Reads and writes work on the same byte string but independently: reads advance readPosition,
 * while writes append at the end, so there is no common position to seek.
 */
#include "tests/xml/test_streams.h"

#include <algorithm>
#include <cstring>

namespace Malvor {
namespace TestSupport {

ResultCode TestStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  ++readCalls;
  if (numBytesRead) *numBytesRead = 0;
  if (readPosition >= failReadsAfter) return E_FAIL;
  size_t available = bytes.size() - readPosition;
  // A negative request counts as zero. With 10 bytes stored, readChunk 4 and failReadsAfter 6,
  // successive reads give 4 bytes, then 2, then E_FAIL.
  size_t n = std::min<size_t>({available, size_t(std::max(numBytes, 0)), size_t(readChunk)});
  if (failReadsAfter != std::string::npos) n = std::min(n, failReadsAfter - readPosition);
  std::memcpy(buffer, bytes.data() + readPosition, n);
  readPosition += n;
  if (numBytesRead) *numBytesRead = int32(n);
  if (n == 0) return S_FALSE;
  return lastBytesWithFalse && readPosition == bytes.size() ? S_FALSE : S_OK;
}

ResultCode TestStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  ++writeCalls;
  if (numBytesWritten) *numBytesWritten = 0;
  size_t n = size_t(std::max(numBytes, 0));
  // With a limit of 10 and 8 bytes stored, a write of 5 either stores nothing and fails, or stores
  // 2 and reports S_OK.
  if (bytes.size() + n > failWritesAfter) {
    if (!shortWriteInsteadOfFailure) return E_FAIL;
    n = failWritesAfter - bytes.size();
    bytes.append(static_cast<const char*>(buffer), n);
    if (numBytesWritten) *numBytesWritten = int32(n);
    return S_OK;
  }
  bytes.append(static_cast<const char*>(buffer), n);
  if (numBytesWritten) *numBytesWritten = int32(n);
  return S_OK;
}

ResultCode TestStream::seek(int64 position, int32 mode, int64* result) { return E_NOTIMPL; }

ResultCode TestStream::tell(int64* position) {
  if (position) *position = int64(readPosition);
  return S_OK;
}

}  // namespace TestSupport
}  // namespace Malvor
