#include "xml/escape_table.h"

#include "xml/utf8.h"

#include <cstring>

namespace Malvor {
namespace Xml {

namespace {
constexpr unsigned char kPass = 0;
constexpr unsigned char kReplaced = 0xFE;
constexpr unsigned char kMultiByte = 0xFF;
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";
constexpr size_t kReplacementSize = 3;

// Built while the library loads so that no caller ever races its creation.
[[maybe_unused]] const EscapeTable& loadTimeTable = EscapeTable::instance();
}  // namespace

const EscapeTable& EscapeTable::instance() {
  static const EscapeTable table;
  return table;
}

EscapeTable::EscapeTable()
    : entries{{'&', "amp"}, {'<', "lt"}, {'>', "gt"}, {'"', "quot"},
              {'\'', "apos"}, {'\n', "#10"}, {'\t', "#x9"}, {'\r', "#xD"}} {
  for (int c = 0; c < 256; ++c) action[c] = c < 0x20 ? kReplaced : c >= 0x80 ? kMultiByte : kPass;
  // The first entry for a character wins, as a scan of the table in order
  // would find it.
  for (int i = kEntryCount - 1; i >= 0; --i) {
    action[static_cast<unsigned char>(entries[i].character)] = static_cast<unsigned char>(1 + i);
    entityLength[i] = static_cast<unsigned char>(std::strlen(entries[i].entityName) + 2);
  }
}

size_t EscapeTable::escapedSize(Core::StringView text) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t size = text.size();
  size_t total = 0;
  size_t i = 0;
  while (i < size) {
    unsigned char a = action[p[i]];
    if (a == kPass) {
      ++total;
      ++i;
    } else if (a == kMultiByte) {
      size_t length = utf8SequenceLength(p + i, size - i);
      if (length == 0 || isUtf8NonCharacterFFFx(p + i, length)) {
        total += kReplacementSize;
        i += length == 0 ? 1 : length;
      } else {
        total += length;
        i += length;
      }
    } else if (a == kReplaced) {
      total += kReplacementSize;
      ++i;
    } else {
      total += entityLength[a - 1];
      ++i;
    }
  }
  return total;
}

void EscapeTable::appendEscaped(Core::String& out, Core::StringView text) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    // Copy the longest run that passes unchanged in one step: long attribute
    // values (Base64 image data) are nothing but such a run.
    size_t runStart = i;
    while (i < size && action[p[i]] == kPass) ++i;
    if (i > runStart) out.append(text.data() + runStart, i - runStart);
    if (i == size) break;
    unsigned char a = action[p[i]];
    if (a == kMultiByte) {
      size_t length = utf8SequenceLength(p + i, size - i);
      if (length == 0 || isUtf8NonCharacterFFFx(p + i, length)) {
        out.append(kReplacementCharacter, kReplacementSize);
        i += length == 0 ? 1 : length;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
    } else if (a == kReplaced) {
      out.append(kReplacementCharacter, kReplacementSize);
      ++i;
    } else {
      out.push_back('&');
      out.append(entries[a - 1].entityName);
      out.push_back(';');
      ++i;
    }
  }
}

}  // namespace Xml
}  // namespace Malvor
