// The characters that escaped XML text and attribute values replace with an
// entity or a character reference, and the escaping itself.
#pragma once

#include "foundation/corestring.h"

#include <cstddef>

namespace Malvor {
namespace Xml {

class EscapeTable {
 public:
  struct Entry {
    char character;
    const char* entityName;  // written between '&' and ';'
  };
  static constexpr int kEntryCount = 8;

  // The process-wide table, built while the library loads.
  static const EscapeTable& instance();

  const Entry& entry(int index) const { return entries[index]; }

  // Appends text to out with every table character replaced by its entity
  // and everything XML 1.0 cannot carry (control bytes other than TAB, LF
  // and CR, invalid UTF-8, U+FFFE, U+FFFF) replaced by U+FFFD, so that the
  // result always reads back. Callers reserve escapedSize first where the
  // text is long.
  void appendEscaped(Core::String& out, Core::StringView text) const;

  // The number of bytes appendEscaped appends for text.
  size_t escapedSize(Core::StringView text) const;

 private:
  EscapeTable();

  Entry entries[kEntryCount];
  // Per byte: 0 passes unchanged, 1 + index for a table entry, kReplaced
  // for a control byte, kMultiByte for a byte that starts or continues a
  // multi-byte sequence.
  unsigned char action[256];
  unsigned char entityLength[kEntryCount];
};

}  // namespace Xml
}  // namespace Malvor
