#include "graphics/recorder/value_text.h"

#include "toolkits/serialization/number_text.h"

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

size_t countParts(Core::StringView text, char separator) {
  size_t parts = 1;
  for (char c : text)
    if (c == separator) ++parts;
  return parts;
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

// Exactly as many parts as values, read in order; the first part without a
// number ends the reading.
bool parseFixed(Core::StringView text, std::initializer_list<double*> values) {
  if (countParts(text, ',') != values.size()) return false;
  double* const* next = values.begin();
  return forEachPart(text, ',', [&next](Core::StringView part) { return readNumber(part, **next++); });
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
  const char* p = part.data() + Wex::NumberText::skipWhiteSpace(part);
  const char* end = part.data() + part.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  double read = 0;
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

bool parsePoint(Core::StringView text, Geometry::VPoint<double>& point) {
  return parseFixed(text, {&point.x, &point.y});
}

bool parsePoint(Core::StringView text, Geometry::VSize<double>& size) {
  return parseFixed(text, {&size.width, &size.height});
}

bool parseRect(Core::StringView text, Geometry::VRect<double>& rect) {
  return parseFixed(text, {&rect.x, &rect.y, &rect.width, &rect.height});
}

bool parseTransformMatrix(Core::StringView text, Geometry::VTransform<double>& m) {
  return parseFixed(text, {&m.xx, &m.xy, &m.yx, &m.yy, &m.dx, &m.dy});
}

bool parseColor(Core::StringView text, ColorDesc& color) {
  if (countParts(text, ',') != 4) return false;
  uint32 bytes[4];
  uint32* next = bytes;
  forEachPart(text, ',', [&next](Core::StringView part) {
    *next++ = uint32(readInteger(part)) & 0xFF;
    return true;
  });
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
