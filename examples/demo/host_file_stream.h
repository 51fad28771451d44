// A host's own IBStream over a file, as an application hands one to the
// library to save an image.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ibstream.h"

namespace DemoHost {

class FileStream
    : public Malvor::FUnknownImpl::ImplementsImpl<Malvor::QueryInterfaceEnd<Malvor::RefCounted>,
                                                  Malvor::Directly<Malvor::IBStream>> {
 public:
  // A stream writing a new file at path (replacing one that is there), or
  // null when the file cannot be made. One reference for the caller.
  static FileStream* create(const wchar_t* path);

  Malvor::ResultCode read(void* buffer, Malvor::int32 numBytes, Malvor::int32* numBytesRead) override;
  Malvor::ResultCode write(void* buffer, Malvor::int32 numBytes, Malvor::int32* numBytesWritten) override;
  Malvor::ResultCode seek(Malvor::int64 position, Malvor::int32 mode, Malvor::int64* result) override;
  Malvor::ResultCode tell(Malvor::int64* position) override;

 private:
  explicit FileStream(HANDLE file) : file(file) {}
  ~FileStream() override;

  HANDLE file;
};

}  // namespace DemoHost
