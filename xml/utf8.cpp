#include "xml/utf8.h"

namespace Malvor {
namespace Xml {

namespace {
inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

size_t utf8SequenceLength(const unsigned char* p, size_t available) {
  if (available == 0) return 0;
  unsigned char lead = p[0];
  if (lead < 0xC2 || lead > 0xF4) return 0;  // ASCII, continuation, overlong C0/C1, beyond U+10FFFF
  if (lead < 0xE0) return available >= 2 && isContinuation(p[1]) ? 2 : 0;
  if (lead < 0xF0) {
    if (available < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
    if (lead == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (lead == 0xED && p[1] >= 0xA0) return 0;  // UTF-16 surrogates
    return 3;
  }
  if (available < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
  if (lead == 0xF0 && p[1] < 0x90) return 0;  // overlong
  if (lead == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
  return 4;
}

size_t utf8CutPosition(const char* text, size_t size, size_t limit) {
  if (size <= limit) return size;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  // A sequence that the cut would split starts at most three bytes before it.
  for (size_t back = 1; back <= 3 && back <= limit; ++back) {
    size_t start = limit - back;
    if (!isContinuation(bytes[start])) {
      size_t length = utf8SequenceLength(bytes + start, size - start);
      return length > back ? start : limit;
    }
  }
  return limit;
}

}  // namespace Xml
}  // namespace Malvor
