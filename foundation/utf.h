// Conversion between the toolkits' UTF-8 text and Windows UTF-16 text.
#pragma once

#include "foundation/corestring.h"

#include <string>
#include <string_view>

namespace Malvor {
namespace Core {

// The UTF-16 form of exactly text.size() bytes of UTF-8 (terminators inside
// are converted like any other character). Empty for empty text, for text
// that is not valid UTF-8 and for text too long for the platform converter
// (2^31 bytes or more).
std::wstring utf8ToUtf16(StringView text);

// The UTF-8 form of exactly text.size() UTF-16 units; unpaired surrogates
// become U+FFFD. Empty for empty text and for text of 2^31 units or more.
String utf16ToUtf8(std::wstring_view text);
// The same for terminated text; empty for null.
String utf16ToUtf8(const char16* text);

}  // namespace Core
}  // namespace Malvor
