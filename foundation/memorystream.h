// The library's growable in-memory IBStream.
#pragma once

#include "foundation/ibstream.h"
#include "foundation/vector.h"

#include <cstring>

namespace Malvor {
namespace Core {

// An IBStream over a byte buffer (a Structures::vector of char). The
// position stays between 0 and the size; writing past the end grows the
// stream and fills any gap with zero bytes. A new stream is empty and holds
// one reference, the creator's. Answers queries for IBStream and FUnknown.
template <class Buffer = Structures::vector<char, policy::buffer::grow_obj_fast>>
class MemoryStreamBase : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  ResultCode read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    int64 n = 0;
    if (numBytes > 0) {
      uint64 available = bytes.sizeInBytes() - uint64(pos);
      n = uint64(numBytes) < available ? numBytes : int64(available);
    }
    if (numBytesRead) *numBytesRead = int32(n);
    if (n > 0 && buffer) std::memcpy(buffer, bytes.data() + pos, size_t(n));
    pos += n;
    return n == 0 ? S_FALSE : S_OK;
  }

  // A growth that cannot be allocated writes nothing, leaves the position
  // and the contents as they were and answers E_OUTOFMEMORY.
  ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes <= 0) return S_OK;
    const uint64 end = uint64(pos) + uint64(numBytes);
    if (end > bytes.sizeInBytes() && !bytes.resize(end)) return E_OUTOFMEMORY;
    if (buffer) std::memcpy(bytes.data() + pos, buffer, size_t(numBytes));
    pos = int64(end);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return S_OK;
  }

  ResultCode seek(int64 position, int32 mode, int64* result) override {
    int64 origin;
    switch (mode) {
      case kSeekSet: origin = 0; break;
      case kSeekCur: origin = pos; break;
      case kSeekEnd: origin = int64(bytes.sizeInBytes()); break;
      default: return E_INVALIDARG;
    }
    // Both the origin and the size are within 0..INT64_MAX, so a target
    // outside the stream is recognised without computing an overflowing sum.
    const int64 size = int64(bytes.sizeInBytes());
    if (position < -origin || position > size - origin) return E_INVALIDARG;
    pos = origin + position;
    if (result) *result = pos;
    return S_OK;
  }

  ResultCode tell(int64* position) override {
    if (!position) return E_INVALIDARG;
    *position = pos;
    return S_OK;
  }

  // The stream's bytes (null while nothing was ever written), valid until
  // the next write.
  const char* data() const { return bytes.data(); }
  uint64 size() const { return bytes.sizeInBytes(); }
  uint64 capacity() const { return bytes.capacityInBytes(); }

 private:
  Buffer bytes;
  int64 pos = 0;
};

}  // namespace Core
}  // namespace Malvor
