// Text handed between the library and other components.
#pragma once

#include "foundation/funknown.h"

namespace Malvor {

// Receives one 8-bit text. Slot after FUnknown's: 3 setText.
class IStringResult : public FUnknown {
 public:
  // Stores a copy of the terminated 8-bit text; null stores the empty text.
  virtual void setText(const char8* text) = 0;

  MALVOR_DECLARE_IID("{550798BC-8720-49DB-8492-0A153B50B7A8}");
};

// A text that is held either as 8-bit characters (in the system's ANSI code
// page) or as UTF-16 and converted between the two on request. Slots after
// FUnknown's: 3 setNarrowText, 4 setWideText, 5 getNarrowText, 6 getWideText,
// 7 adoptBuffer, 8 isWide.
class IString : public FUnknown {
 public:
  // Stores a copy of the terminated 8-bit text; null stores the empty text.
  virtual void setNarrowText(const char8* text) = 0;
  // Stores a copy of the terminated UTF-16 text; null stores the empty text.
  virtual void setWideText(const char16* text) = 0;
  // The text as 8-bit characters in the ANSI page, converting the held text
  // to that form first. Borrowed: valid until the text is next changed or
  // converted. Never null; "" when the text cannot be converted.
  virtual const char8* getNarrowText() = 0;
  // The text as UTF-16, converting the held text to that form first.
  // Borrowed as getNarrowText; never null.
  virtual const char16* getWideText() = 0;
  // Takes ownership of a terminated text (UTF-16 when wide, else 8-bit). The
  // block must come from HeapAlloc on GetProcessHeap(); the object frees it
  // with HeapFree.
  virtual void adoptBuffer(void* buffer, bool wide) = 0;
  // True while the text is held as UTF-16.
  virtual bool isWide() = 0;

  MALVOR_DECLARE_IID("{F99DB7A3-0FC1-4821-800B-0CF98E348EDF}");
};

}  // namespace Malvor
