#include "graphics/recorder/value_text.h"

#include "toolkits/serialization/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Malvor {
namespace Graphics {
namespace Recorder {

namespace {

// Beyond this many digits after the point a double's exact decimal expansion
// has only zeros left, which the writer strips anyway.
constexpr uint32 kMaxFractionDigits = 1100;
// Digits before the point of the largest double, a sign and the point.
constexpr size_t kMaxIntegerChars = 312;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

bool startsWith(Core::StringView text, Core::StringView prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}
bool endsWith(Core::StringView text, Core::StringView suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void appendNumber(std::string& out, double value) { out += formatNumber(value, 6); }

// A double beyond the float range becomes the infinity of its sign rather
// than an undefined conversion.
float toFloat(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return float(value);
}

// Calls fn with every part between separators (empty ones included, one
// empty part for an empty text) until it answers false; answers whether
// every call answered true.
template <class Fn>
bool forEachPart(Core::StringView text, char separator, Fn&& fn) {
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == Core::StringView::npos) end = text.size();
    if (!fn(Core::StringView(text.substr(start, end - start)))) return false;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// Cuts text at every comma into exactly N parts; false for another count.
template <size_t N>
bool cutIntoParts(Core::StringView text, std::array<Core::StringView, N>& parts) {
  const char* data = text.data();
  size_t start = 0, count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (data[i] != ',') continue;
    if (count + 1 == N) return false;
    parts[count++] = Core::StringView(data + start, i - start);
    start = i + 1;
  }
  if (count + 1 != N) return false;
  parts[count] = Core::StringView(data + start, text.size() - start);
  return true;
}

// Exactly as many parts as values, read in order; the first part without a
// number ends the reading.
template <size_t N>
bool parseFixed(Core::StringView text, const std::array<double*, N>& values) {
  std::array<Core::StringView, N> parts;
  if (!cutIntoParts(text, parts)) return false;
  for (size_t i = 0; i < N; ++i)
    if (!readNumber(parts[i], *values[i])) return false;
  return true;
}

// The plain decimals the recorder writes ("12", "-0.5", "1234.25"): at most
// 15 digits, so that the digits and the power of ten are exact doubles and
// one division rounds as the full conversion does. False, with nothing
// stored, for any other form (exponents, hexadecimal, inf, nan, long
// digit strings), which the full conversion reads.
bool readPlainDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64 digits = 0;
  uint32 count = 0, fractionDigits = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++count) digits = digits * 10 + uint64(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++count, ++fractionDigits) digits = digits * 10 + uint64(*p - '0');
  }
  if (count == 0 || count > 15) return false;
  if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return false;
  value = double(digits) / kPowersOfTen[fractionDigits];
  return true;
}

std::string joinNumbers(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += ',';
    appendNumber(out, v);
  }
  return out;
}

}  // namespace

std::string formatNumber(double value, uint32 decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[kMaxIntegerChars + kMaxFractionDigits];
  if (value >= -2147483648.0 && value <= 2147483647.0 && (decimals == 0 || value == std::trunc(value))) {
    const int64 rounded = int64(std::round(value));
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), rounded).ptr);
  }
  // The decimal exponent of the magnitude, counted as log10(1/m) + 1 below 1
  // (written without 1/m, which is infinite for the smallest subnormals).
  const double magnitude = std::fabs(value);
  const double exponent = magnitude >= 1 ? std::log10(magnitude) : 1 - std::log10(magnitude);
  const uint32 digitsLeft = uint32(16 - int32(exponent));  // a negative difference counts as very large
  uint32 precision = decimals < digitsLeft ? decimals : digitsLeft;
  if (precision > kMaxFractionDigits) precision = kMaxFractionDigits;
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, int(precision));
  std::string text(buffer, written.ptr);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

bool readNumber(Core::StringView part, double& value) {
  const bool plainStart = !part.empty() && uint8(part[0]) > ' ';
  const char* p = part.data() + (plainStart ? 0 : Wex::NumberText::skipWhiteSpace(part));
  const char* end = part.data() + part.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  double read = 0;
  if (readPlainDecimal(p, end, read)) {
    value = negative ? -read : read;
    return true;
  }
  std::from_chars_result result;
  const bool hex = end - p > 2 && p[0] == '0' && (p[1] | 0x20) == 'x' &&
                   (isHexDigit(p[2]) || (p[2] == '.' && end - p > 3 && isHexDigit(p[3])));
  if (hex) {
    result = std::from_chars(p + 2, end, read, std::chars_format::hex);
  } else {
    // A second sign is no number ("+-1").
    if (p == end || *p == '+' || *p == '-') return false;
    result = std::from_chars(p, end, read, std::chars_format::general);
  }
  if (result.ec != std::errc()) return false;
  value = negative ? -read : read;
  return true;
}

int32 readInteger(Core::StringView part) {
  return int32(Wex::NumberText::readSigned(part, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}

namespace {
// A colour byte as written ("0" to "255") directly, any other part through
// readInteger; a part of only digits below ten of them is its own value.
int32 readColorPart(Core::StringView part) {
  if (part.empty() || part.size() > 9) return readInteger(part);
  int32 value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return readInteger(part);
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

bool parsePoint(Core::StringView text, Geometry::VPoint<double>& point) {
  return parseFixed<2>(text, {&point.x, &point.y});
}

bool parsePoint(Core::StringView text, Geometry::VSize<double>& size) {
  return parseFixed<2>(text, {&size.width, &size.height});
}

bool parseRect(Core::StringView text, Geometry::VRect<double>& rect) {
  return parseFixed<4>(text, {&rect.x, &rect.y, &rect.width, &rect.height});
}

bool parseTransformMatrix(Core::StringView text, Geometry::VTransform<double>& m) {
  return parseFixed<6>(text, {&m.xx, &m.xy, &m.yx, &m.yy, &m.dx, &m.dy});
}

bool parseColor(Core::StringView text, ColorDesc& color) {
  std::array<Core::StringView, 4> parts;
  if (!cutIntoParts(text, parts)) return false;
  uint32 bytes[4];
  for (size_t i = 0; i < 4; ++i) bytes[i] = uint32(readColorPart(parts[i])) & 0xFF;
  color.argb = bytes[3] << 24 | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
  return true;
}

bool parseCoordList(Core::StringView text, FloatList& list) {
  return forEachPart(text, ',', [&list](Core::StringView part) {
    double value = 0;
    if (!readNumber(part, value)) return false;
    list.push_back(toFloat(value));
    return true;
  });
}

bool parseLineStyle(Core::StringView text, LineStyle& style) {
  return forEachPart(text, ';', [&style](Core::StringView part) {
    if (startsWith(part, "cap=")) {
      if (endsWith(part, "butt"))
        style.cap = LineStyle::kCapButt;
      else if (endsWith(part, "round"))
        style.cap = LineStyle::kCapRound;
      else if (endsWith(part, "square"))
        style.cap = LineStyle::kCapSquare;
      else
        return false;
    } else if (startsWith(part, "join=")) {
      if (endsWith(part, "miter"))
        style.join = LineStyle::kJoinMiter;
      else if (endsWith(part, "round"))
        style.join = LineStyle::kJoinRound;
      else if (endsWith(part, "bevel"))
        style.join = LineStyle::kJoinBevel;
      else
        return false;
    } else if (startsWith(part, "miterLimit=")) {
      return readNumber(part.substr(11), style.miterLimit);
    } else if (startsWith(part, "dashOffset=")) {
      return readNumber(part.substr(11), style.dashOffset);
    } else if (startsWith(part, "dashCount=")) {
      // Negative counts wrap; the range reaches up to the largest uint32 so
      // that every count the writer writes reads back as it was.
      style.dashCount = uint32(Wex::NumberText::readSigned(part.substr(10), std::numeric_limits<int32>::min(),
                                                           std::numeric_limits<uint32>::max()));
    } else if (startsWith(part, "dashLengths=")) {
      uint32 index = 0;
      return forEachPart(part.substr(12), ',', [&style, &index](Core::StringView length) {
        return index < uint32(LineStyle::kMaxDashes) && readNumber(length, style.dashLengths[index++]);
      });
    }
    return true;
  });
}

std::string formatPoint(const Geometry::VPoint<double>& point) { return joinNumbers({point.x, point.y}); }

std::string formatSize(const Geometry::VSize<double>& size) { return joinNumbers({size.width, size.height}); }

std::string formatRect(const Geometry::VRect<double>& rect) {
  return joinNumbers({rect.x, rect.y, rect.width, rect.height});
}

std::string formatTransformMatrix(const Geometry::VTransform<double>& m) {
  return joinNumbers({m.xx, m.xy, m.yx, m.yy, m.dx, m.dy});
}

std::string formatColor(const ColorDesc& color) {
  std::string out;
  for (uint32 shift : {16u, 8u, 0u, 24u}) {
    if (!out.empty()) out += ',';
    Core::appendDecimal(out, uint8(color.argb >> shift));
  }
  return out;
}

std::string formatCoordList(const FloatList& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    appendNumber(out, double(list[i]));
  }
  return out;
}

std::string formatLineStyle(const LineStyle& style) {
  static const char* const caps[] = {"butt", "round", "square"};
  static const char* const joins[] = {"miter", "round", "bevel"};
  std::string out = "cap=";
  if (style.cap >= 0 && style.cap <= 2) out += caps[style.cap];
  out += ";join=";
  if (style.join >= 0 && style.join <= 2) out += joins[style.join];
  out += ";miterLimit=";
  appendNumber(out, style.miterLimit);
  if (style.dashCount != 0) {
    out += ";dashOffset=";
    appendNumber(out, style.dashOffset);
    out += ";dashCount=";
    out += std::to_string(style.dashCount);
    out += ";dashLengths=";
    const uint32 used = style.dashCount < uint32(LineStyle::kMaxDashes) ? style.dashCount : uint32(LineStyle::kMaxDashes);
    for (uint32 i = 0; i < used; ++i) {
      if (i) out += ',';
      appendNumber(out, style.dashLengths[i]);
    }
  }
  return out;
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
