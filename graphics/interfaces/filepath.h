// The file-name object that IBitmapFactory::createBitmapFromFile takes.
#pragma once

#include "foundation/funknown.h"

namespace Malvor {
namespace Graphics {

// A host object naming a file. The library only calls slot 3 and never
// queries the object; the identifier is there for hosts that implement it
// with a query table.
class IFilePath : public FUnknown {
 public:
  // Slot 3: fills the zeroed buffer of kMaxLength UTF-16 units with the
  // zero-terminated file name; answers 0 on success.
  virtual ResultCode getPath(char16* buffer) = 0;

  static constexpr int kMaxLength = 261;

  MALVOR_DECLARE_IID("{CCAA14A8-A52C-427A-9B72-F62442474D0A}");
};

// Reads the file name of a path object into buffer. False for a null
// object, a non-zero answer, or a name that fills the whole buffer without
// a terminator.
inline bool readFilePath(FUnknown* path, char16 (&buffer)[IFilePath::kMaxLength]) {
  for (char16& c : buffer) c = 0;
  if (!path || static_cast<IFilePath*>(path)->getPath(buffer) != 0) return false;
  if (buffer[IFilePath::kMaxLength - 1] != 0) return false;
  return buffer[0] != 0;
}

}  // namespace Graphics
}  // namespace Malvor
