/*
 * Checks the conversions between numbers and text on which the serializers rest: six-digit output
 * for floating numbers, full output for integers, and readers that accept the longest valid start
 * of a text. The readers report no errors; text without a number gives 0, and values out of range
 * give infinity or the nearest bound. The table of output cases is used twice, once in the normal
 * locale and once in a German one, to show that the locale has no influence.
 */
#include "toolkits/serialization/number_text.h"
#include "tests/support/german_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Wex::NumberText;

namespace {

std::string general(double v) {
  Core::String s;
  appendGeneral(s, v);
  return s;
}
// Named apart from general so that a float argument reaches the float overload and is not widened
// to double first.
std::string generalFloat(float v) {
  Core::String s;
  appendGeneral(s, v);
  return s;
}

const std::vector<std::pair<double, std::string>>& generalCases() {
  // Six digits are kept, trailing zeros are dropped, and the exponent form starts below 1e-4 and
  // from 1e6 on. It is chosen after rounding: 999999.5 rounds to 1000000 and so becomes 1e+06,
  // while 123456 stays plain.
  static const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "0.1"},           {0.5, "0.5"},           {1234567.0, "1.23457e+06"}, {1e-05, "1e-05"},
      {100, "100"},           {0, "0"},               {-0.0, "-0"},               {123456, "123456"},
      {999999.5, "1e+06"},    {0.0001, "0.0001"},     {0.00012345678, "0.000123457"},
      {-2.5, "-2.5"},         {1e100, "1e+100"},      {1.5e-300, "1.5e-300"},     {3.14159265, "3.14159"},
      {1e15, "1e+15"},        {65536, "65536"},       {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  return cases;
}

TEST(NumberText, GeneralNotationWithSixSignificantDigits) {
  for (const auto& [value, text] : generalCases()) EXPECT_EQ(general(value), text) << text;
  EXPECT_EQ(general(std::nan("")), "nan");
  EXPECT_EQ(generalFloat(0.1f), "0.1");
  EXPECT_EQ(generalFloat(1234567.0f), "1.23457e+06");
  // 16777216 has eight digits; rounding to six leaves 1.67772 times ten to the seventh.
  EXPECT_EQ(generalFloat(16777216.0f), "1.67772e+07");
}

TEST(NumberText, ReadingBackTheShortFormLosesTheSeventhDigit) {
  EXPECT_EQ(readDouble("1.23457e+06"), 1234570.0);
  EXPECT_EQ(readFloat("1.23457e+06"), 1234570.0f);
}

TEST(NumberText, FloatingReaders) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading blanks and one sign are accepted, then the longest valid number counts. An exponent
  // without digits is left aside, so 1e and 1e+ read as 1, while 2.5e1x reads as 25 up to the x.
  const std::vector<Case> cases = {
      {"0.5", 0.5},      {" \t\n0.5", 0.5}, {"+0.5", 0.5},     {"-0.5", -0.5},   {"5e-1", 0.5},
      {".5", 0.5},       {"5.", 5},         {"1E3", 1000},     {"10px", 10},     {"0,5", 0},
      {"abc", 0},        {"", 0},           {"   ", 0},        {"+-1", 0},       {"-", 0},
      {"1e", 1},         {"1e+", 1},        {"2.5e1x", 25},    {"1e-400", 0},    {"-1e-400", -0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(readDouble(c.text), c.value) << c.text;
  EXPECT_EQ(readDouble("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(readDouble("-1e400"), -std::numeric_limits<double>::infinity());
  // The exponent alone would fit, but with its twenty digits the number is about 1.2e319, above
  // the largest double of about 1.8e308.
  EXPECT_EQ(readDouble("12345678901234567890e300"), std::numeric_limits<double>::infinity());
  // The reverse case: 1e-320 can still be held as a denormal number, but the small factor in front
  // takes the value below anything a double can hold.
  EXPECT_EQ(readDouble("0.000000000000000001e-320"), 0.0);
  // Fits a double but not a float, whose largest value is about 3.4e38.
  EXPECT_EQ(readFloat("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(readFloat("0.25"), 0.25f);
  EXPECT_EQ(readDouble("inf"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(readDouble("nan")));
}

TEST(NumberText, IntegerReaders) {
  struct Case {
    const char* text;
    int64 value;
  };
  // Digits behind a number are cut off, so 4.9 gives 4, and a blank after the sign leaves no
  // number at all. Values past either end become that end, even when they have more digits than 64
  // bits can hold.
  const std::vector<Case> int32Cases = {
      {"42", 42},   {" 42abc", 42},          {"abc", 0},           {"", 0},
      {"-17", -17}, {"+17", 17},             {"2147483647", 2147483647},
      {"2147483648", 2147483647},            {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},      {"99999999999999999999999", 2147483647},
      {"- 5", 0},   {"4.9", 4},              {"\r\n\v\f 7", 7},
  };
  for (const Case& c : int32Cases) EXPECT_EQ(readSigned(c.text, INT32_MIN, INT32_MAX), c.value) << c.text;
  EXPECT_EQ(readSigned("-9223372036854775808", INT64_MIN, INT64_MAX), INT64_MIN);
  // One below the smallest int64, so the limit has to be noticed before the digits are added up
  // past it.
  EXPECT_EQ(readSigned("-9223372036854775809", INT64_MIN, INT64_MAX), INT64_MIN);
  EXPECT_EQ(readSigned("9223372036854775808", INT64_MIN, INT64_MAX), INT64_MAX);
  // The bounds passed in decide the range: 40000 becomes 32767.
  EXPECT_EQ(readSigned("40000", INT16_MIN, INT16_MAX), INT16_MAX);

  EXPECT_EQ(readUnsigned("65535", 65535), 65535u);
  EXPECT_EQ(readUnsigned("65536", 65535), 65535u);
  EXPECT_EQ(readUnsigned("18446744073709551615", UINT64_MAX), UINT64_MAX);
  // This is 2 to the 64th, which would wrap to 0 in plain 64-bit arithmetic.
  EXPECT_EQ(readUnsigned("18446744073709551616", UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(readUnsigned(" +12x", UINT64_MAX), 12u);
  EXPECT_EQ(readUnsigned("-5", UINT64_MAX), 0u);
  EXPECT_EQ(readUnsigned("x", UINT64_MAX), 0u);
}

TEST(NumberText, IntegerWriters) {
  Core::String s;
  // The magnitude of INT64_MIN has no positive int64, so it cannot be written by negating the
  // value. Using one string for all three numbers also shows that the writers append.
  appendInteger(s, INT64_MIN);
  s.push_back(' ');
  appendInteger(s, -5);
  s.push_back(' ');
  appendUnsigned(s, UINT64_MAX);
  EXPECT_EQ(s, "-9223372036854775808 -5 18446744073709551615");
}

TEST(NumberText, AGermanLocaleChangesNothing) {
  TestSupport::GermanLocale german;
  // Without a decimal comma in force the checks below would pass and prove nothing.
  ASSERT_TRUE(german.active()) << "the test needs a locale with a decimal comma";
  for (const auto& [value, text] : generalCases()) EXPECT_EQ(general(value), text) << text;
  EXPECT_EQ(readDouble("0.5"), 0.5);
  EXPECT_EQ(readDouble("2.5e1"), 25);
  EXPECT_EQ(readFloat("0.25"), 0.25f);
}

}  // namespace
