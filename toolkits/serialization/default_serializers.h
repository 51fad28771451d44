// The text forms of the basic value types in XML attributes. Writers always
// succeed; readers are lenient and always succeed too: malformed text gives
// 0, false, the first character or an empty list. Numbers never depend on
// the C locale.
#pragma once

#include "foundation/arraylist.h"
#include "foundation/corestring.h"
#include "foundation/ftypes.h"

namespace Malvor {
namespace Wex {
namespace XML {

template <class X>
struct DefaultSerializer;

// "true" or "false". Reading: empty text leaves the value; exactly "false",
// "FALSE" or "0" is false; anything else is true.
template <>
struct DefaultSerializer<bool> {
  using ValueType = bool;
  static bool fromString(Core::StringView text, bool& value);
  static bool toString(const bool& value, Core::String& text);
};

// One character whose code is the value (codes from 128 on as their UTF-8
// form, so that the text stays valid). Reading: the first character that is
// not white space; 0 when there is none.
template <>
struct DefaultSerializer<uint8> {
  using ValueType = uint8;
  static bool fromString(Core::StringView text, uint8& value);
  static bool toString(const uint8& value, Core::String& text);
};
template <>
struct DefaultSerializer<char> {
  using ValueType = char;
  static bool fromString(Core::StringView text, char& value);
  static bool toString(const char& value, Core::String& text);
};

// Decimal. Reading: leading white space skipped, an optional sign, the
// longest decimal prefix; beyond the range the largest or smallest value;
// no digits give 0 (a negative number gives 0 for the unsigned types).
#define MALVOR_WEX_INTEGER_SERIALIZER(X)                     \
  template <>                                                \
  struct DefaultSerializer<X> {                              \
    using ValueType = X;                                     \
    static bool fromString(Core::StringView text, X& value); \
    static bool toString(const X& value, Core::String& text); \
  };
MALVOR_WEX_INTEGER_SERIALIZER(uint16)
MALVOR_WEX_INTEGER_SERIALIZER(uint32)
MALVOR_WEX_INTEGER_SERIALIZER(uint64)
MALVOR_WEX_INTEGER_SERIALIZER(int16)
MALVOR_WEX_INTEGER_SERIALIZER(int32)
MALVOR_WEX_INTEGER_SERIALIZER(int64)
#undef MALVOR_WEX_INTEGER_SERIALIZER

// General notation with 6 significant digits (1234567 gives 1.23457e+06).
// Reading: decimal or exponent notation.
template <>
struct DefaultSerializer<float> {
  using ValueType = float;
  static bool fromString(Core::StringView text, float& value);
  static bool toString(const float& value, Core::String& text);
};
template <>
struct DefaultSerializer<double> {
  using ValueType = double;
  static bool fromString(Core::StringView text, double& value);
  static bool toString(const double& value, Core::String& text);
};

// Terminated strings. Reading stores a new terminated buffer (allocated
// with new[]) in the member; the pointer held before is overwritten, not
// freed: the member's owner frees its buffers. A null member is written as
// empty text.
template <>
struct DefaultSerializer<char*> {
  using ValueType = char*;
  static bool fromString(Core::StringView text, char*& value);
  static bool toString(char* const& value, Core::String& text);
};
// UTF-16, written as UTF-8. Text that is not valid UTF-8 reads as an empty
// string.
template <>
struct DefaultSerializer<char16_t*> {
  using ValueType = char16_t*;
  static bool fromString(Core::StringView text, char16_t*& value);
  static bool toString(char16_t* const& value, Core::String& text);
};

template <>
struct DefaultSerializer<Core::String> {
  using ValueType = Core::String;
  static bool fromString(Core::StringView text, Core::String& value);
  static bool toString(const Core::String& value, Core::String& text);
};

// The elements in decimal joined by '|'. Reading appends every non-empty
// piece between '|' as a number.
using UInt64List = Structures::ArrayList<uint64, Core::IsEqual<uint64>>;
template <>
struct DefaultSerializer<UInt64List> {
  using ValueType = UInt64List;
  static bool fromString(Core::StringView text, UInt64List& value);
  static bool toString(const UInt64List& value, Core::String& text);
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
