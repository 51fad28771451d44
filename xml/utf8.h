// UTF-8 sequence checks shared by the writer's escaping and line cutting.
#pragma once

#include <cstddef>

namespace Malvor {
namespace Xml {

// The length (2 to 4) of the well-formed UTF-8 sequence that starts at p
// (at most available bytes), or 0 when no well-formed multi-byte sequence
// starts there. Overlong forms, surrogates and code points above U+10FFFF
// are not well-formed.
size_t utf8SequenceLength(const unsigned char* p, size_t available);

// True for the encodings of U+FFFE and U+FFFF, which XML 1.0 excludes.
inline bool isUtf8NonCharacterFFFx(const unsigned char* p, size_t length) {
  return length == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

// The largest cut position <= limit in text[0..size) that does not fall
// inside a well-formed multi-byte sequence; limit itself when the text is
// shorter or a sequence is not well-formed there anyway. Never 0 for a
// non-empty text and a limit of at least 4.
size_t utf8CutPosition(const char* text, size_t size, size_t limit);

}  // namespace Xml
}  // namespace Malvor
