/*
 * Converts single values to and from attribute text, with one pair of static functions per type.
 * Writers append to the string they are given and readers store into the member they are given.
 * Both return true on every path, so the result tells a caller nothing about malformed input.
 * Numbers, including the elements of the '|' list, go through NumberText, which parses and clamps
 * them, while characters, booleans and strings are handled here. No state is kept between calls.
 */
#include "toolkits/serialization/default_serializers.h"

#include "foundation/utf.h"
#include "toolkits/serialization/number_text.h"

#include <cstring>
#include <cwchar>
#include <limits>

namespace Malvor {
namespace Wex {
namespace XML {

namespace {

// Treats the byte as a code point of the same number, so codes from 0x80 on take two bytes. For
// 0xE9 the top two bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 = 0xA9.
void appendCharacter(Core::String& text, uint8 code) {
  if (code < 0x80) {
    text.push_back(char(code));
  } else {
    text.push_back(char(0xC0 | code >> 6));
    text.push_back(char(0x80 | (code & 0x3F)));
  }
}

// Reverses appendCharacter for the first character after the white space; whatever follows it is
// ignored.
uint8 readCharacter(Core::StringView text) {
  size_t i = NumberText::skipWhiteSpace(text);
  if (i == text.size()) return 0;
  uint8 lead = uint8(text[i]);
  // Only the lead bytes 0xC2 and 0xC3 encode the codes 0x80 to 0xFF. For 0xC3 0xA9, (0xC3 & 0x1F)
  // << 6 gives 0xC0, and adding the low six bits 0x29 gives 0xE9. The size check keeps a lead byte
  // at the very end from reading past the text.
  if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size() && (uint8(text[i + 1]) & 0xC0) == 0x80)
    return uint8((lead & 0x1F) << 6 | (uint8(text[i + 1]) & 0x3F));
  // ASCII ends here, and so does the first byte of a longer sequence, taken raw: a three-byte
  // character starting with 0xE2 gives 0xE2.
  return lead;
}

// The value is clamped to the limits of X before the cast, so the narrowing never wraps: for
// int16, "40000" arrives as 32767 and "-40000" as -32768.
template <class X>
bool readSigned(Core::StringView text, X& value) {
  value = X(NumberText::readSigned(text, std::numeric_limits<X>::min(), std::numeric_limits<X>::max()));
  return true;
}

// Only an upper limit is passed, because the reader itself turns negative text into 0. For uint16,
// "70000" gives 65535.
template <class X>
bool readUnsigned(Core::StringView text, X& value) {
  value = X(NumberText::readUnsigned(text, std::numeric_limits<X>::max()));
  return true;
}

}  // namespace

bool DefaultSerializer<bool>::fromString(Core::StringView text, bool& value) {
  // The member keeps what it held, so a default set before reading survives an empty attribute.
  if (text.empty()) return true;
  // The comparison is exact, without trimming or case folding: "False" and " false" both read as
  // true.
  value = !(text == "false" || text == "FALSE" || text == "0");
  return true;
}
bool DefaultSerializer<bool>::toString(const bool& value, Core::String& text) {
  text.append(value ? "true" : "false");
  return true;
}

bool DefaultSerializer<uint8>::fromString(Core::StringView text, uint8& value) {
  value = readCharacter(text);
  return true;
}
bool DefaultSerializer<uint8>::toString(const uint8& value, Core::String& text) {
  appendCharacter(text, value);
  return true;
}

bool DefaultSerializer<char>::fromString(Core::StringView text, char& value) {
  value = char(readCharacter(text));
  return true;
}
bool DefaultSerializer<char>::toString(const char& value, Core::String& text) {
  // The cast matters where char is signed: a char of -23 becomes 0xE9 and is encoded as such,
  // instead of reaching the shift as a negative number.
  appendCharacter(text, uint8(value));
  return true;
}

bool DefaultSerializer<uint16>::fromString(Core::StringView text, uint16& value) { return readUnsigned(text, value); }
bool DefaultSerializer<uint32>::fromString(Core::StringView text, uint32& value) { return readUnsigned(text, value); }
bool DefaultSerializer<uint64>::fromString(Core::StringView text, uint64& value) { return readUnsigned(text, value); }
bool DefaultSerializer<int16>::fromString(Core::StringView text, int16& value) { return readSigned(text, value); }
bool DefaultSerializer<int32>::fromString(Core::StringView text, int32& value) { return readSigned(text, value); }
bool DefaultSerializer<int64>::fromString(Core::StringView text, int64& value) { return readSigned(text, value); }

bool DefaultSerializer<uint16>::toString(const uint16& value, Core::String& text) {
  NumberText::appendUnsigned(text, value);
  return true;
}
bool DefaultSerializer<uint32>::toString(const uint32& value, Core::String& text) {
  NumberText::appendUnsigned(text, value);
  return true;
}
bool DefaultSerializer<uint64>::toString(const uint64& value, Core::String& text) {
  NumberText::appendUnsigned(text, value);
  return true;
}
bool DefaultSerializer<int16>::toString(const int16& value, Core::String& text) {
  NumberText::appendInteger(text, value);
  return true;
}
bool DefaultSerializer<int32>::toString(const int32& value, Core::String& text) {
  NumberText::appendInteger(text, value);
  return true;
}
bool DefaultSerializer<int64>::toString(const int64& value, Core::String& text) {
  NumberText::appendInteger(text, value);
  return true;
}

bool DefaultSerializer<float>::fromString(Core::StringView text, float& value) {
  value = NumberText::readFloat(text);
  return true;
}
bool DefaultSerializer<float>::toString(const float& value, Core::String& text) {
  NumberText::appendGeneral(text, value);
  return true;
}
bool DefaultSerializer<double>::fromString(Core::StringView text, double& value) {
  value = NumberText::readDouble(text);
  return true;
}
bool DefaultSerializer<double>::toString(const double& value, Core::String& text) {
  NumberText::appendGeneral(text, value);
  return true;
}

// A view has a length but need not end in a zero, so the copy adds one. Empty text still allocates
// a buffer of one character; a null member, written as nothing, therefore reads back from that
// text as an empty string and not as null.
bool DefaultSerializer<char*>::fromString(Core::StringView text, char*& value) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  value = copy;
  return true;
}
bool DefaultSerializer<char*>::toString(char* const& value, Core::String& text) {
  if (value) text.append(value);
  return true;
}

bool DefaultSerializer<char16_t*>::fromString(Core::StringView text, char16_t*& value) {
  std::wstring wide = Core::utf8ToUtf16(text);
  char16_t* copy = new char16_t[wide.size() + 1];
  // The length is in UTF-16 units, so a surrogate pair counts as two. Copying raw bytes relies on
  // wchar_t being as wide as char16_t.
  std::memcpy(copy, wide.data(), wide.size() * sizeof(char16_t));
  copy[wide.size()] = u'\0';
  value = copy;
  return true;
}
bool DefaultSerializer<char16_t*>::toString(char16_t* const& value, Core::String& text) {
  static_assert(sizeof(char16_t) == sizeof(char16), "UTF-16 units are the platform's wide characters");
  // The cast only renames the unit type, which is why the equal size is asserted above. The length
  // is not passed, so the buffer must be terminated.
  if (value) text.append(Core::utf16ToUtf8(reinterpret_cast<const char16*>(value)));
  return true;
}

bool DefaultSerializer<Core::String>::fromString(Core::StringView text, Core::String& value) {
  value.assign(text.data(), text.size());
  return true;
}
bool DefaultSerializer<Core::String>::toString(const Core::String& value, Core::String& text) {
  text.append(value);
  return true;
}

// The list is not cleared first, so a caller that wants only the new elements must pass an empty
// one. "3||x" adds 3 and 0: the empty piece is skipped, and a piece without digits reads as 0.
bool DefaultSerializer<UInt64List>::fromString(Core::StringView text, UInt64List& value) {
  for (Core::StringView piece : Core::split(text, '|', true))
    value.push_back(NumberText::readUnsigned(piece, std::numeric_limits<uint64>::max()));
  return true;
}
bool DefaultSerializer<UInt64List>::toString(const UInt64List& value, Core::String& text) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (i > 0) text.push_back('|');
    NumberText::appendUnsigned(text, value[i]);
  }
  return true;
}

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
