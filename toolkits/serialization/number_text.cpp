/*
 * Turns numbers into text and back with std::to_chars, std::from_chars and hand-written integer
 * loops, none of which consult the C locale. The readers skip white space, handle the sign
 * themselves and stop at the first character that does not fit. Integer readers clamp to bounds
 * given by the caller, while readFloating leaves the digits to from_chars and asks isOverflow only
 * when the number is out of range.
 */
#include "toolkits/serialization/number_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace Malvor {
namespace Wex {
namespace NumberText {

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <class F>
void appendFloating(Core::String& out, F value) {
  char buffer[64];
  // to_chars writes no terminating zero, so the returned end pointer marks the text. Six digits
  // with sign and exponent, as in -1.23457e-308, fit the buffer easily.
  std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  out.append(buffer, r.ptr);
}

// For a decimal number that from_chars found out of range: whether its
// magnitude is large (overflow) rather than tiny (underflow). Its decimal
// exponent is far from zero either way, so the sign of the exponent of its
// first significant digit decides.
bool isOverflow(const char* p, const char* end) {
  int64 leadingZeros = 0;  // zeros after the point before the first significant digit
  int64 integerDigits = 0;
  bool significant = false;
  while (p < end && isDigit(*p)) {
    // Zeros before the first significant digit do not count: "007" has one integer digit.
    if (*p != '0' || significant) {
      significant = true;
      ++integerDigits;
    }
    ++p;
  }
  if (p < end && *p == '.') {
    ++p;
    while (p < end && isDigit(*p)) {
      if (!significant) {
        if (*p == '0') {
          ++leadingZeros;
        } else {
          significant = true;
        }
      }
      ++p;
    }
  }
  int64 exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    // The cap stops the exponent growing once it reaches 2^40, so a very long run of digits cannot
    // overflow int64.
    for (; p < end && isDigit(*p); ++p)
      if (exponent < (int64(1) << 40)) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  // "1e400" gives 1 + 400 = 401, an overflow; "0.001e-400" gives -400 - 2 = -402, an underflow.
  int64 magnitude = integerDigits > 0 ? integerDigits + exponent : exponent - leadingZeros;
  return magnitude > 0;
}

template <class F>
F readFloating(Core::StringView text) {
  const char* p = text.data() + skipWhiteSpace(text);
  const char* end = text.data() + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // from_chars takes no sign of its own here, so that "+-1" reads nothing.
  if (p == end || *p == '+' || *p == '-') return 0;
  F value = 0;
  std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return 0;
  // from_chars reports overflow and underflow with the same code and leaves value unmodified, so
  // the text has to be examined again.
  if (r.ec == std::errc::result_out_of_range)
    value = isOverflow(p, end) ? std::numeric_limits<F>::infinity() : F(0);
  // The sign is applied last, so it also reaches the replaced values: "-1e999" gives minus
  // infinity.
  return negative ? -value : value;
}

}  // namespace

size_t skipWhiteSpace(Core::StringView text) {
  size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

// The longest result, -9223372036854775808, has 20 characters.
void appendInteger(Core::String& out, int64 value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

void appendUnsigned(Core::String& out, uint64 value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

void appendGeneral(Core::String& out, double value) { appendFloating(out, value); }
void appendGeneral(Core::String& out, float value) { appendFloating(out, value); }

// Gathers the digits as an unsigned magnitude, since that of the smallest int64 does not fit
// int64. The bounds must be at least 9 away from zero, or limit - digit would wrap.
int64 readSigned(Core::StringView text, int64 smallest, int64 largest) {
  size_t i = skipWhiteSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate the magnitude, saturating one past the larger bound.
  const uint64 limit = negative ? uint64(0) - uint64(smallest) : uint64(largest);
  uint64 magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    uint64 digit = uint64(text[i] - '0');
    // Tests before multiplying, so nothing wraps. With limit 32767 and text "32768", 3276 > (32767
    // - 8) / 10 = 3275 saturates; for "-32768" the limit is 32768 and the last digit still fits.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      while (i < text.size() && isDigit(text[i])) ++i;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return int64(magnitude);
  // Negating int64(magnitude) would overflow for the smallest int64, so that bound is returned
  // directly.
  return magnitude == uint64(0) - uint64(smallest) ? smallest : -int64(magnitude);
}

uint64 readUnsigned(Core::StringView text, uint64 largest) {
  size_t i = skipWhiteSpace(text);
  if (i < text.size() && text[i] == '-') return 0;
  if (i < text.size() && text[i] == '+') ++i;
  uint64 value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    uint64 digit = uint64(text[i] - '0');
    // For largest 65535 and text "65536", 6553 > (65535 - 6) / 10 = 6552, so the bound is returned
    // and the remaining digits are not looked at.
    if (value > (largest - digit) / 10) return largest;
    value = value * 10 + digit;
  }
  return value;
}

double readDouble(Core::StringView text) { return readFloating<double>(text); }
float readFloat(Core::StringView text) { return readFloating<float>(text); }

}  // namespace NumberText
}  // namespace Wex
}  // namespace Malvor
