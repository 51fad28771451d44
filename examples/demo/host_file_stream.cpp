/*
 * Maps the stream calls onto one Win32 file handle, which the object owns until its destructor
 * closes it. Reads, writes and seeks share the handle's file pointer, so each one starts where the
 * last left it.
 */
#include "examples/demo/host_file_stream.h"

using namespace Malvor;

namespace DemoHost {

FileStream* FileStream::create(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return new FileStream(file);
}

FileStream::~FileStream() { CloseHandle(file); }

ResultCode FileStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  DWORD done = 0;
  BOOL ok = numBytes > 0 && ReadFile(file, buffer, DWORD(numBytes), &done, nullptr);
  if (numBytesRead) *numBytesRead = int32(done);
  if (numBytes > 0 && !ok) return E_FAIL;
  // At the end of the file ReadFile succeeds with zero bytes, which gives S_FALSE, as does a
  // request for zero or fewer bytes.
  return done > 0 ? S_OK : S_FALSE;
}

ResultCode FileStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  DWORD done = 0;
  BOOL ok = numBytes <= 0 || WriteFile(file, buffer, DWORD(numBytes), &done, nullptr);
  if (numBytesWritten) *numBytesWritten = int32(done);
  // A short write counts as a failure, while a count of zero or less writes nothing and succeeds.
  return ok && int32(done) == (numBytes > 0 ? numBytes : 0) ? S_OK : E_FAIL;
}

ResultCode FileStream::seek(int64 position, int32 mode, int64* result) {
  // Modes 0 to 2 go on unchanged, as they equal FILE_BEGIN, FILE_CURRENT and FILE_END.
  if (mode < 0 || mode > 2) return E_INVALIDARG;
  LARGE_INTEGER move, now;
  move.QuadPart = position;
  if (!SetFilePointerEx(file, move, &now, DWORD(mode))) return E_INVALIDARG;
  if (result) *result = now.QuadPart;
  return S_OK;
}

ResultCode FileStream::tell(int64* position) { return seek(0, kSeekCur, position); }

}  // namespace DemoHost
