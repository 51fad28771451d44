// The text forms of numbers in serialized values. They never depend on the
// C locale: a host that sets a locale with a decimal comma still reads and
// writes "0.5".
#pragma once

#include "foundation/corestring.h"
#include "foundation/ftypes.h"

namespace Malvor {
namespace Wex {
namespace NumberText {

// Decimal digits, with '-' for negatives.
void appendInteger(Core::String& out, int64 value);
void appendUnsigned(Core::String& out, uint64 value);

// General notation with 6 significant digits, as "%g" writes it in the C
// locale: the shorter of fixed and exponential form, no trailing zeros or
// point, an exponent with a sign and at least two digits (1234567 gives
// 1.23457e+06, 1e-05 gives 1e-05). Infinities and NaN give inf, -inf, nan.
void appendGeneral(Core::String& out, double value);
void appendGeneral(Core::String& out, float value);

// Lenient readers: leading white space is skipped, then the longest prefix
// that forms a number is read and the rest ignored. Text in which no number
// starts gives 0; a number beyond the type's range gives its largest or
// smallest value (infinity for floating types, whose underflow gives zero).
// Unsigned types take an optional '+'; a negative number gives 0.
int64 readSigned(Core::StringView text, int64 smallest, int64 largest);
uint64 readUnsigned(Core::StringView text, uint64 largest);
double readDouble(Core::StringView text);
float readFloat(Core::StringView text);

// The position of the first character that is not C white space (blank,
// TAB, LF, VT, FF, CR), or text.size().
size_t skipWhiteSpace(Core::StringView text);

}  // namespace NumberText
}  // namespace Wex
}  // namespace Malvor
