// Base64 decoding of recorded bitmaps: the standard vectors, the fill
// character, lengths that are not a multiple of 4, characters outside the
// alphabet, and hostile text that never reads or writes past its buffers.
#include "graphics/recorder/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;

// Checks base64Decode against known answers, against the output of base64Encode and against random
// text. The cases tell two endings apart: a fill character cuts the result to the bytes decoded so
// far, while a character outside the alphabet leaves it at three bytes for every four characters.
TEST(Base64, DecodesTheStandardVectors) {
  const struct {
    const char* text;
    std::string bytes;
  } vectors[] = {
      {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}, {"TWE=", "Ma"},
      {"+/+/", "\xFB\xFF\xBF"},
  };
  for (const auto& v : vectors) EXPECT_EQ(base64Decode(v.text), v.bytes) << v.text;
}

TEST(Base64, EncodedBytesDecodeToThemselves) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  // 37 leaves 1 when divided by 3, so the lengths 0, 37, 74 up to 222 cover every remainder and
  // with it each possible number of fill characters.
  for (size_t n = 0; n <= bytes.size(); n += 37) {
    const std::string part = bytes.substr(0, n);
    EXPECT_EQ(base64Decode(base64Encode(reinterpret_cast<const uint8*>(part.data()), part.size())), part) << n;
  }
}

TEST(Base64, ALengthThatIsNoMultipleOfFourGivesNoBytes) {
  for (const char* text : {"TWE=A", "T", "TW", "TWE", "Zm9vYmFyZ"}) EXPECT_EQ(base64Decode(text), "") << text;
}

TEST(Base64, TheFillCharacterEndsDecoding) {
  EXPECT_EQ(base64Decode("Zg==Zm9v"), "f");
  EXPECT_EQ(base64Decode("===="), "");
  EXPECT_EQ(base64Decode("Zm9v=AAA"), "foo");
}

TEST(Base64, ACharacterOutsideTheAlphabetStopsAtOnceKeepingThePreparedLength) {
  // Eight characters prepare six bytes; the first four give foo, and the rest stay zero.
  EXPECT_EQ(base64Decode("Zm9v!m9v"), std::string("foo\0\0\0", 6));
  EXPECT_EQ(base64Decode("Zm9vYm\x7F" "y"), std::string("foob\x60\0", 6));
  EXPECT_EQ(base64Decode(std::string("\0AAA", 4)), std::string(3, '\0'));
  for (const char* text : {"Zm-v", "Zm9\x80", "{m9v", "Zm*v", "Zm9 ", "Zm:v", "@m9v", "Zm[v", "Zm`v"})
    EXPECT_EQ(base64Decode(text).size(), 3u) << text;
}

TEST(Base64, HostileTextDecodesWithinItsBuffer) {
  std::mt19937 random(20);
  for (int round = 0; round < 2000; ++round) {
    std::string text(size_t(random() % 64), '\0');
    for (char& c : text) c = char(random());
    const std::string bytes = base64Decode(text);
    // The division comes first and drops an unfinished group: 63 characters allow 15 * 3 = 45
    // bytes.
    EXPECT_LE(bytes.size(), text.size() / 4 * 3);
    if (text.size() % 4 != 0) EXPECT_TRUE(bytes.empty());
  }
}
