// IBStream fixtures for the stream adapter: a stream whose every answer is
// set by the test, and one that also knows its size.
#pragma once

#include "foundation/ibstream.h"

#include <vector>

namespace Malvor {
namespace TestSupport {

class ScriptedStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  // What the next calls answer and report.
  ResultCode readResult = S_OK;
  int32 bytesToRead = 0;  // -1: as many as asked
  ResultCode writeResult = S_OK;
  int32 bytesToWrite = -1;  // -1: as many as asked
  ResultCode seekResult = S_OK;
  int64 seekPosition = 0;
  ResultCode tellResult = S_OK;
  int64 tellPosition = 0;

  // What the calls were asked.
  std::vector<int32> readRequests;
  std::vector<int32> writeRequests;
  std::vector<std::pair<int64, int32>> seekRequests;

  ResultCode read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    readRequests.push_back(numBytes);
    if (numBytesRead) *numBytesRead = bytesToRead == -1 ? numBytes : bytesToRead;
    return readResult;
  }
  ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    writeRequests.push_back(numBytes);
    if (numBytesWritten) *numBytesWritten = bytesToWrite == -1 ? numBytes : bytesToWrite;
    return writeResult;
  }
  ResultCode seek(int64 position, int32 mode, int64* result) override {
    seekRequests.emplace_back(position, mode);
    if (result && seekResult == S_OK) *result = seekPosition;
    return seekResult;
  }
  ResultCode tell(int64* position) override {
    if (position && tellResult == S_OK) *position = tellPosition;
    return tellResult;
  }
};

class SizedStream : public FUnknownImpl::ImplementsImpl<ScriptedStream, Directly<ISizeableStream>> {
 public:
  ResultCode sizeResult = S_OK;
  int64 size = 0;
  std::vector<int64> setSizeRequests;

  ResultCode getSize(int64* out) override {
    if (out && sizeResult == S_OK) *out = size;
    return sizeResult;
  }
  ResultCode setSize(int64 newSize) override {
    setSizeRequests.push_back(newSize);
    return sizeResult;
  }
};

}  // namespace TestSupport
}  // namespace Malvor
