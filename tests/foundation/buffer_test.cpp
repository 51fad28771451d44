/*
 * Checks how Buffer grows, tracks its used bytes and converts its content between narrow and wide
 * text. The cases keep two numbers apart: getSize() is the capacity, getFillSize() the bytes in
 * use. Refused operations are checked for leaving the buffer as it was.
 */
#include "foundation/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Malvor;

namespace {

constexpr uint32 kWestern = 1252;
constexpr uint32 kUtf8 = 65001;

TEST(Buffer, GrowsInWholeSteps) {
  Buffer one;
  EXPECT_EQ(one.getSize(), 0u);
  EXPECT_TRUE(one.put("x", 1));
  EXPECT_EQ(one.getSize(), 4096u);
  EXPECT_EQ(one.getFillSize(), 1u);
  Buffer big;
  // 5000 bytes do not fit one step of 4096, so the capacity is rounded up to two.
  std::vector<char> bytes(5000, 'a');
  EXPECT_TRUE(big.put(bytes.data(), 5000));
  EXPECT_EQ(big.getSize(), 8192u);
  // A step of 0 could never grow, so the first put falls back to 4096.
  Buffer zeroStep;
  zeroStep.setDelta(0);
  EXPECT_TRUE(zeroStep.put("y", 1));
  EXPECT_EQ(zeroStep.getDelta(), 4096u);
  EXPECT_EQ(zeroStep.getSize(), 4096u);
  // A size given to the constructor is taken exactly and not rounded to the step.
  Buffer sized(10);
  EXPECT_EQ(sized.getSize(), 10u);
  EXPECT_TRUE(sized.put("0123456789", 10));
  EXPECT_EQ(sized.getSize(), 10u);
}

TEST(Buffer, PutKeepsBytesInOrder) {
  Buffer b;
  // With a step of 3 the fill goes 2, 5, 7 and the capacity 3, 6, 9; the wide character adds two
  // bytes, low byte first.
  b.setDelta(3);
  EXPECT_TRUE(b.put("ab", 2));
  EXPECT_TRUE(b.put("cde", 3));
  EXPECT_TRUE(b.put(L'Z'));
  EXPECT_EQ(b.getSize(), 9u);
  ASSERT_EQ(b.getFillSize(), 7u);
  EXPECT_EQ(std::memcmp(b.data(), "abcdeZ\0", 7), 0);
  EXPECT_FALSE(b.put(nullptr, 1));
  EXPECT_EQ(b.getFillSize(), 7u);
}

TEST(Buffer, PutCannotWrapPastFourGiB) {
  Buffer b;
  // With 3 bytes used, adding 0xFFFFFFFE would wrap to 1 in 32 bits and seem to fit.
  ASSERT_TRUE(b.put("abc", 3));
  // The count would wrap the used size: refused before any byte is read.
  EXPECT_FALSE(b.put("x", UINT32_MAX - 1));
  EXPECT_EQ(b.getFillSize(), 3u);
  EXPECT_EQ(b.getSize(), 4096u);
  // Rounding up to the growth step cannot pass the limit either; the bytes
  // are not read when the growth is refused.
  Buffer c;
  // 0x80000001 rounded up to this step would be 2 to the power of 32, one more than uint32 holds.
  c.setDelta(0x80000000u);
  EXPECT_FALSE(c.put("x", 0x80000001u));
  EXPECT_EQ(c.getFillSize(), 0u);
  EXPECT_EQ(c.getSize(), 0u);
}

TEST(Buffer, UsedSizeAndResize) {
  Buffer b(16);
  EXPECT_TRUE(b.setUsedSize(16));
  EXPECT_FALSE(b.setUsedSize(17));
  EXPECT_EQ(b.getFillSize(), 16u);
  // Shrinking below the fill cuts the fill to the new size.
  EXPECT_TRUE(b.setSize(8));
  EXPECT_EQ(b.getFillSize(), 8u);
  EXPECT_TRUE(b.setSize(0));
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.getSize(), 0u);
  EXPECT_EQ(b.getFillSize(), 0u);
  EXPECT_TRUE(b.setUsedSize(0));
}

TEST(Buffer, ToWideAndBack) {
  Buffer b;
  // One byte per character in the Western code page, two in UTF-16, and in UTF-8 two for the
  // umlaut plus one for x: 2, 4, then 3 bytes.
  b.put("\xE4x", 2);
  ASSERT_TRUE(b.convertToWide(kWestern));
  ASSERT_EQ(b.getFillSize(), 4u);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(b.data()), 2), L"\x00E4x");
  ASSERT_TRUE(b.convertToNarrow(kUtf8));
  ASSERT_EQ(b.getFillSize(), 3u);
  EXPECT_EQ(std::string(static_cast<const char*>(b.data()), 3), "\xC3\xA4x");
}

TEST(Buffer, NarrowingAsksForTheSizeItNeeds) {
  // Three bytes of UTF-8 for each 16-bit unit: more than the wide bytes.
  Buffer b;
  for (int i = 0; i < 100; ++i) b.put(wchar_t(0x20AC));
  ASSERT_TRUE(b.convertToNarrow(kUtf8));
  ASSERT_EQ(b.getFillSize(), 300u);
  const unsigned char* bytes = static_cast<const unsigned char*>(b.data());
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(bytes[3 * i], 0xE2);
    EXPECT_EQ(bytes[3 * i + 1], 0x82);
    EXPECT_EQ(bytes[3 * i + 2], 0xAC);
  }
  // A terminating zero follows the text but is not counted in the fill size.
  EXPECT_EQ(bytes[300], 0);
}

TEST(Buffer, ConversionFailuresKeepTheContent) {
  Buffer b;
  // 0xC3 opens a two-byte sequence, and the bracket cannot continue it.
  b.put("\xC3(", 2);
  EXPECT_FALSE(b.convertToWide(kUtf8));
  EXPECT_EQ(std::memcmp(b.data(), "\xC3(", 2), 0);
  Buffer odd;
  // Three bytes are not a whole number of 16-bit units.
  odd.put("abc", 3);
  EXPECT_FALSE(odd.convertToNarrow(kUtf8));
  EXPECT_EQ(odd.getFillSize(), 3u);
  Buffer empty;
  EXPECT_TRUE(empty.convertToWide(kWestern));
  EXPECT_TRUE(empty.convertToNarrow(kWestern));
}

}  // namespace
