#include "graphics/recorder/base64.h"

namespace Malvor {
namespace Graphics {

std::string base64Encode(const uint8* bytes, size_t count) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!bytes || count == 0) return std::string();
  std::string text((count + 2) / 3 * 4, '=');
  size_t out = 0;
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint8 b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    text[out++] = kAlphabet[b0 >> 2];
    text[out++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text[out++] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    text[out++] = kAlphabet[b2 & 63];
  }
  const size_t left = count - i;
  if (left == 1) {
    const uint8 b0 = bytes[i];
    text[out++] = kAlphabet[b0 >> 2];
    text[out++] = kAlphabet[(b0 & 3) << 4];
  } else if (left == 2) {
    const uint8 b0 = bytes[i], b1 = bytes[i + 1];
    text[out++] = kAlphabet[b0 >> 2];
    text[out++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text[out++] = kAlphabet[(b1 & 15) << 2];
  }
  return text;
}

}  // namespace Graphics
}  // namespace Malvor
