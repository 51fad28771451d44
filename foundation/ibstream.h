// The byte stream through which the library reads and writes images,
// recordings and XML.
//
// A host that hands the library a stream implements IBStream; the library
// keeps a reference only while it uses the stream. Every object that
// implements IBStream also answers queries for FUnknown.
#pragma once

#include "foundation/funknown.h"

namespace Malvor {

// Slots after FUnknown's: 3 read, 4 write, 5 seek, 6 tell.
class IBStream : public FUnknown {
 public:
  // Where seek counts from.
  enum SeekMode : int32 {
    kSeekSet = 0,  // from the start
    kSeekCur = 1,  // from the current position
    kSeekEnd = 2,  // from the end
  };

  // Reads up to numBytes bytes into buffer at the current position and moves
  // the position past them. *numBytesRead (when not null) receives the number
  // of bytes read. Answers S_OK when bytes were read, S_FALSE when none were
  // (end of stream, or numBytes of 0 or below), a failure code when the
  // stream cannot be read.
  virtual ResultCode read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;

  // Writes numBytes bytes from buffer at the current position, growing the
  // stream as needed, and moves the position past them. *numBytesWritten
  // (when not null) receives the number of bytes written. Answers S_OK, or a
  // failure code (E_OUTOFMEMORY when the stream cannot grow) with the number
  // of bytes actually written.
  virtual ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;

  // Moves the position to position bytes from the origin given by mode (a
  // SeekMode). *result (when not null) receives the new position from the
  // start. Answers S_OK, or E_INVALIDARG for an unknown mode or a position
  // outside the stream, which then stays where it was.
  virtual ResultCode seek(int64 position, int32 mode, int64* result) = 0;

  // Stores the current position, counted from the start, in *position.
  virtual ResultCode tell(int64* position) = 0;

  MALVOR_DECLARE_IID("{C3BF6EA2-3099-4752-9B6B-F9901EE33E9B}");
};

// Optional interface of a stream that knows its size. Slots after FUnknown's:
// 3 getSize, 4 setSize.
class ISizeableStream : public FUnknown {
 public:
  // Stores the stream's size in bytes in *size.
  virtual ResultCode getSize(int64* size) = 0;
  // Makes the stream size bytes long.
  virtual ResultCode setSize(int64 size) = 0;

  MALVOR_DECLARE_IID("{04F9549E-E02F-4E6E-87E8-6A8747F4E17F}");
};

}  // namespace Malvor
