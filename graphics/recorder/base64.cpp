/*
 * Turns bytes into Base64 text and back, with no state kept between calls. Encoding takes three
 * bytes at a time into four characters and then handles a remainder of one or two. Decoding goes
 * character by character, shifting each 6-bit value into its place in a zero-filled buffer.
 */
#include "graphics/recorder/base64.h"

namespace Malvor {
namespace Graphics {

std::string base64Encode(const uint8* bytes, size_t count) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!bytes || count == 0) return std::string();
  // Rounds up to whole groups and fills with '=' beforehand, so the tail branches write only real
  // characters: 4 bytes give (4 + 2) / 3 * 4 = 8, the last two staying '='.
  std::string text((count + 2) / 3 * 4, '=');
  size_t out = 0;
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint8 b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    text[out++] = kAlphabet[b0 >> 2];
    // The bytes 77, 97, 110 give the values 19, 22, 5, 46, which is "TWFu".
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

namespace {

// The 6-bit value of c, or -1 for a character outside the alphabet.
int sextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::string();
  std::string bytes(text.size() / 4 * 3, '\0');
  size_t completed = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') break;
    const int value = sextetOf(c);
    if (value < 0) return bytes;
    // Each group of four characters fills the three bytes from `group`;
    // `completed` counts the bytes finished so far.
    const size_t group = i / 4 * 3;
    const uint8 v = uint8(value);
    switch (i % 4) {
      case 0:
        bytes[group] = char(v << 2);
        break;
      case 1:
        bytes[group] = char(uint8(bytes[group]) | (v >> 4));
        bytes[group + 1] = char(uint8(v << 4));
        // The byte at group + 1 has only its high four bits so far and is not counted, so the
        // final resize drops it: "TQ==" gives the single byte 77.
        completed = group + 1;
        break;
      case 2:
        bytes[group + 1] = char(uint8(bytes[group + 1]) | (v >> 2));
        bytes[group + 2] = char(uint8(v << 6));
        completed = group + 2;
        break;
      default:
        bytes[group + 2] = char(uint8(bytes[group + 2]) | v);
        completed = group + 3;
        break;
    }
  }
  bytes.resize(completed);
  return bytes;
}

}  // namespace Graphics
}  // namespace Malvor
