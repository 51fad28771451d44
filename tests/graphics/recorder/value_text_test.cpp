// The number text and the value texts of the recorder's seven value types.
#include "graphics/recorder/format.h"
#include "graphics/recorder/value_text.h"
#include "tests/support/german_locale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::Recorder;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Not constexpr like kInf, because std::nan is an ordinary function call.
const double kNaN = std::nan("");

struct NumberCase {
  double value;
  uint32 decimals;
  const char* text;
};

// The rows fix the number format: no exponent, no trailing zeros, and halves rounded away from
// zero, so 2.5 and -2.5 without decimals give 3 and -3. A negative value that rounds to zero keeps
// its sign as "-0", while negative zero itself is written "0". The sign of a NaN is dropped.
const NumberCase kNumberCases[] = {
    {0.5, 6, "0.5"},
    {1.0 / 3, 6, "0.333333"},
    {2.0 / 3, 6, "0.666667"},
    {123456789.25, 6, "123456789.25"},
    {3000000000.0, 6, "3000000000"},
    {1e-7, 6, "0"},
    {-1e-7, 6, "-0"},
    {123456789012.5, 6, "123456789012.5"},
    {1e16, 6, "10000000000000000"},
    {1e17, 6, "100000000000000000"},
    {2, 6, "2"},
    {2.5, 6, "2.5"},
    {-0.000001, 6, "-0.000001"},
    {-0.0, 6, "0"},
    {-3, 6, "-3"},
    {2147483647.5, 6, "2147483647.5"},
    {2147483648.0, 6, "2147483648"},
    {-2147483648.0, 6, "-2147483648"},
    {2.5, 0, "3"},
    {-2.5, 0, "-3"},
    {0.4, 0, "0"},
    {4.9e-324, 6, "0"},
    {-4.9e-324, 6, "-0"},
    {kNaN, 6, "nan"},
    {-kNaN, 6, "nan"},
    {kInf, 6, "inf"},
    {-kInf, 6, "-inf"},
};

struct ReadCase {
  const char* text;
  bool ok;
  double value;  // when ok
};

// Leading white space and trailing text are ignored. Hexadecimal takes a binary exponent, so
// 0x1.8p3 is 1.5 times 8 = 12, while "0x" without digits reads just its zero. Values too large or
// too small for a double are refused, but the smallest subnormal 4.9e-324 still reads.
const ReadCase kReadCases[] = {
    {"10px", true, 10},
    {" \t\n-2.5", true, -2.5},
    {"+3", true, 3},
    {"1e5", true, 100000},
    {".5", true, 0.5},
    {"5.", true, 5},
    {"0x1.8p3", true, 12},
    {"0X10", true, 16},
    {"-0x10", true, -16},
    {"0x", true, 0},
    {"0xg", true, 0},
    {"inf", true, kInf},
    {"-Infinity", true, -kInf},
    {"INF", true, kInf},
    {"4.9e-324", true, 4.9e-324},
    {"", false, 0},
    {"px", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {".", false, 0},
    {"1e400", false, 0},
    {"-1e400", false, 0},
    {"1e-400", false, 0},
    {"0x1p99999", false, 0},
};

}  // namespace

TEST(RecorderNumbers, FormatNumberWritesTheFixedForms) {
  for (const NumberCase& c : kNumberCases)
    EXPECT_EQ(formatNumber(c.value, c.decimals), c.text) << c.text << " with " << c.decimals;
}

TEST(RecorderNumbers, FormatNumberOfTheLargestValuesWritesEveryDigit) {
  const std::string large = formatNumber(1e308, 6);
  // 1e308 has 309 digits before the point, and the most negative double below has as many plus its
  // sign.
  EXPECT_EQ(large.size(), 309u);
  // Only the leading digits are compared, since the double nearest to 1e308 is not that power of
  // ten exactly and its later digits differ from zero.
  EXPECT_EQ(large.substr(0, 17), "10000000000000000");
  EXPECT_EQ(large.find_first_not_of("0123456789"), std::string::npos);
  const std::string lowest = formatNumber(-std::numeric_limits<double>::max(), 6);
  EXPECT_EQ(lowest.size(), 310u);
  EXPECT_EQ(lowest.substr(0, 5), "-1797");
  // A caller's very large decimals count stays bounded.
  EXPECT_EQ(formatNumber(1e17, 0xFFFFFFFFu), "100000000000000000");
  EXPECT_EQ(formatNumber(1e308, 0xFFFFFFFFu), large);
  // The digits stop before the binary error of 0.1 would show.
  EXPECT_EQ(formatNumber(0.1, 0xFFFFFFFFu), "0.1");
}

TEST(RecorderNumbers, ReadNumberReadsAsTheCLibraryDoesInTheCLocale) {
  for (const ReadCase& c : kReadCases) {
    // 77 marks the variable as untouched, which a failed read has to leave it.
    double value = 77;
    EXPECT_EQ(readNumber(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 77) << c.text;
  }
  // A NaN equals nothing, not even itself, so it cannot be a row of the table. The second text has
  // characters in brackets, which belong to the NaN, and an x that is ignored.
  double value = 0;
  ASSERT_TRUE(readNumber("nan", value));
  EXPECT_TRUE(std::isnan(value));
  ASSERT_TRUE(readNumber("-NaN(17)x", value));
  EXPECT_TRUE(std::isnan(value));
}

// Decimals as the recorder writes them and longer ones: every text reads to
// the very double that the standard conversion gives (compared bit for
// bit), with trailing text ignored.
TEST(RecorderNumbers, DecimalsReadToTheCorrectlyRoundedDouble) {
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937_64 random(34);
  // "e+" and "e" look like the start of an exponent but have no digits, so they have to count as
  // trailing text. The empty tail is listed twice to make bare numbers more frequent.
  const char* const tails[] = {"", "", "px", "e+", "e", " 5"};
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + int(random() % 19);
    std::string number;
    for (int d = 0; d < digits; ++d) number += char('0' + random() % 10);
    // Ranges from -1 to digits. With three digits, 0 puts the point in front of the first and 3
    // puts it behind the last.
    const int point = int(random() % (digits + 2)) - 1;  // -1: no point
    if (point >= 0) number.insert(size_t(point), ".");
    if (number == ".") number = "0.";
    double expected = 0;
    // The expected value comes from the number alone, before sign and tail are added.
    ASSERT_EQ(std::from_chars(number.data(), number.data() + number.size(), expected).ec, std::errc()) << number;
    const bool negative = random() % 3 == 0;
    // Negating also turns 0 into -0, and the byte comparison below tells the two apart.
    if (negative) expected = -expected;
    const std::string text = (negative ? "-" : "") + number + tails[random() % 6];
    double value = 77;
    ASSERT_TRUE(readNumber(text, value)) << text;
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
  }
}

TEST(RecorderNumbers, IntegerTextsSaturate) {
  // There is no failure result here: text without a number gives 0, and a number outside the
  // 32-bit range gives the nearest end of it.
  EXPECT_EQ(readInteger("42abc"), 42);
  EXPECT_EQ(readInteger(" -7"), -7);
  EXPECT_EQ(readInteger("+5"), 5);
  EXPECT_EQ(readInteger("abc"), 0);
  EXPECT_EQ(readInteger(""), 0);
  EXPECT_EQ(readInteger("99999999999999999999999"), std::numeric_limits<int32>::max());
  EXPECT_EQ(readInteger("-99999999999999999999999"), std::numeric_limits<int32>::min());
}

TEST(RecorderNumbers, NumbersIgnoreADecimalCommaLocale) {
  TestSupport::GermanLocale german;
  // Without such a locale the checks below would pass whatever the code did.
  if (!german.active()) GTEST_SKIP() << "no locale with a decimal comma";
  EXPECT_EQ(formatNumber(0.5, 6), "0.5");
  EXPECT_EQ(formatNumber(123456789012.5, 6), "123456789012.5");
  double value = 0;
  EXPECT_TRUE(readNumber("2.75", value));
  EXPECT_EQ(value, 2.75);
  // The hexadecimal form has a point too: 1.5 times 2 = 3.
  EXPECT_TRUE(readNumber("0x1.8p1", value));
  EXPECT_EQ(value, 3);
}

TEST(RecorderValueText, PointsSizesRectsAndTransformsTakeExactlyTheirParts) {
  Geometry::VPoint<double> point{7, 7};
  EXPECT_TRUE(parsePoint("10,20.5", point));
  EXPECT_EQ(point, (Geometry::VPoint<double>{10, 20.5}));
  // The number of parts is checked before any is stored, so the point keeps its 7,7. "1,2," counts
  // as three parts, the last one empty.
  for (const char* wrong : {"1,2,3", "", "1", "1,2,"}) {
    point = {7, 7};
    EXPECT_FALSE(parsePoint(wrong, point)) << wrong;
    EXPECT_EQ(point, (Geometry::VPoint<double>{7, 7})) << wrong;
  }
  point = {7, 7};
  EXPECT_FALSE(parsePoint("1,b", point));
  EXPECT_EQ(point, (Geometry::VPoint<double>{1, 7}));  // the part before the failure stays
  // Each part follows the number rules above, with white space in front and ignored text behind.
  EXPECT_TRUE(parsePoint(" 1, 2px", point));
  EXPECT_EQ(point, (Geometry::VPoint<double>{1, 2}));

  Geometry::VSize<double> size;
  // The same function also fills a size, as it too is two numbers.
  EXPECT_TRUE(parsePoint("640,480", size));
  EXPECT_EQ(size, (Geometry::VSize<double>{640, 480}));
  EXPECT_EQ(formatSize(size), "640,480");

  Geometry::VRect<double> rect;
  EXPECT_TRUE(parseRect("1,2,3,4.5", rect));
  EXPECT_EQ(rect, (Geometry::VRect<double>{1, 2, 3, 4.5}));
  // Three parts are one too few, and the rectangle keeps the values of the parse before, as the
  // next line shows.
  EXPECT_FALSE(parseRect("1,2,3", rect));
  EXPECT_EQ(formatRect(rect), "1,2,3,4.5");

  Geometry::VTransform<double> matrix{2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(parseTransformMatrix("1,0,0,1,0", matrix));
  EXPECT_EQ(matrix, (Geometry::VTransform<double>{2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(parseTransformMatrix("1,0,0,1,0,0", matrix));
  EXPECT_TRUE(matrix.isIdentity());
  EXPECT_EQ(formatTransformMatrix(matrix), "1,0,0,1,0,0");
  // Matrix values get six decimals, so 1e-7 becomes 0 and a third becomes 0.333333.
  EXPECT_EQ(formatTransformMatrix({0.5, -1, 1e-7, 1.0 / 3, 1e16, -2}), "0.5,-1,0,0.333333,10000000000000000,-2");
}

TEST(RecorderValueText, NonFiniteNumbersAreWrittenAndReadBack) {
  const Geometry::VPoint<double> odd{kNaN, -kInf};
  EXPECT_EQ(formatPoint(odd), "nan,-inf");
  Geometry::VPoint<double> back;
  EXPECT_TRUE(parsePoint(formatPoint(odd), back));
  EXPECT_TRUE(std::isnan(back.x));
  EXPECT_EQ(back.y, -kInf);
  FloatList list{float(kInf), 1.5f};
  EXPECT_EQ(formatCoordList(list), "inf,1.5");
}

TEST(RecorderValueText, ColoursAreFourBytesInDecimal) {
  // The text runs red, green, blue, alpha, while argb has alpha in its top byte: 0x80 = 128 comes
  // last.
  EXPECT_EQ(formatColor(ColorDesc(0x80FF0000u)), "255,0,0,128");
  EXPECT_EQ(formatColor(ColorDesc()), "0,0,0,0");
  ColorDesc color;
  EXPECT_TRUE(parseColor("255,0,0,128", color));
  EXPECT_EQ(color.argb, 0x80FF0000u);
  EXPECT_FALSE(parseColor("1,2,3", color));
  EXPECT_EQ(color.argb, 0x80FF0000u);
  // Each part is read as an integer and cut to its low byte. 300 gives 0x2C, -1 gives 0xFF, x
  // counts as 0, and 7 is the alpha, together 072CFF00.
  EXPECT_TRUE(parseColor("300,-1,x,7", color));
  EXPECT_EQ(color.argb, 0x072CFF00u);
  // Numbers this large saturate before they are cut: the largest int32 ends in 0xFF and the
  // smallest in 0x00.
  EXPECT_TRUE(parseColor("99999999999999,0,0,-99999999999999", color));
  EXPECT_EQ(color.argb, 0x00FF0000u);
  // Leading zeros, signs, white space, trailing text and a last part of
  // nine digits (999999999 has the low byte 0xFF).
  EXPECT_TRUE(parseColor("007,+5, 12,999999999", color));
  EXPECT_EQ(color.argb, 0xFF07050Cu);
  // Parts are integers, so 1e3 reads as 1 and its rest is ignored. The low byte of 2147483647 is
  // 0xFF.
  EXPECT_TRUE(parseColor("255x,1e3,2147483647,-0", color));
  EXPECT_EQ(color.argb, 0x00FF01FFu);
  EXPECT_FALSE(parseColor("1,2,3,4,5", color));
  EXPECT_EQ(color.argb, 0x00FF01FFu);
}

TEST(RecorderValueText, FloatListsAppendEveryPart) {
  FloatList list;
  EXPECT_TRUE(parseCoordList("0,0,10,0,0,10", list));
  EXPECT_EQ(list, (FloatList{0, 0, 10, 0, 0, 10}));
  EXPECT_EQ(formatCoordList(list), "0,0,10,0,0,10");
  EXPECT_EQ(formatCoordList(FloatList()), "");
  FloatList partial;
  // The list has no fixed length, so parts are appended as they are read, and those before the
  // empty part remain.
  EXPECT_FALSE(parseCoordList("1,,2", partial));
  EXPECT_EQ(partial, (FloatList{1}));
  FloatList huge;
  // Values beyond the float range are no failure: they become infinities.
  EXPECT_TRUE(parseCoordList("1e300,-1e300", huge));
  EXPECT_EQ(huge, (FloatList{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}));
}

namespace {
// A style with guard memory after it: the readers and writers must touch no
// more than the 12 dash entries.
struct GuardedStyle {
  LineStyle style;
  // No text in these tests contains -9, so a changed value means that something was written past
  // the style.
  double guard[4] = {-9, -9, -9, -9};
  bool guardIntact() const { return guard[0] == -9 && guard[1] == -9 && guard[2] == -9 && guard[3] == -9; }
};
}  // namespace

TEST(RecorderValueText, LineStylesReadTheirPartsInAnyOrder) {
  LineStyle style;
  // The dash fields are left out while dashCount is 0.
  EXPECT_EQ(formatLineStyle(style), "cap=butt;join=miter;miterLimit=0");
  EXPECT_TRUE(parseLineStyle("cap=round;join=bevel;miterLimit=4;dashOffset=0.5;dashCount=2;dashLengths=3,1.5", style));
  EXPECT_EQ(style.cap, 1);
  EXPECT_EQ(style.join, 2);
  EXPECT_EQ(style.miterLimit, 4);
  EXPECT_EQ(style.dashOffset, 0.5);
  EXPECT_EQ(style.dashCount, 2u);
  EXPECT_EQ(style.dashLengths[0], 3);
  EXPECT_EQ(style.dashLengths[1], 1.5);
  EXPECT_EQ(formatLineStyle(style), "cap=round;join=bevel;miterLimit=4;dashOffset=0.5;dashCount=2;dashLengths=3,1.5");

  LineStyle reordered;
  // Besides the two oddities noted below, this has an empty part and an unknown key, both passed
  // over without failing. dashLengths may come without a dashCount.
  EXPECT_TRUE(parseLineStyle("dashLengths=1;miterLimit= 2;cap=xround; join=bevel;;other=1", reordered));
  EXPECT_EQ(reordered.cap, 1);   // only the end of the part is compared
  EXPECT_EQ(reordered.join, 0);  // a key after white space matches no prefix
  EXPECT_EQ(reordered.miterLimit, 2);
  EXPECT_EQ(reordered.dashLengths[0], 1);

  LineStyle stopped;
  // Reading stops at the first bad value. The join before it is kept, and the miterLimit after it
  // is never read.
  EXPECT_FALSE(parseLineStyle("join=bevel;cap=flat;miterLimit=4", stopped));
  EXPECT_EQ(stopped.join, 2);
  EXPECT_EQ(stopped.miterLimit, 0);
  EXPECT_FALSE(parseLineStyle("miterLimit=x", stopped));
  EXPECT_FALSE(parseLineStyle("join=", stopped));

  LineStyle odd;
  // Values without a name are written as empty text, which does not read back: "join=" was refused
  // just above.
  odd.cap = 7;
  odd.join = -1;
  EXPECT_EQ(formatLineStyle(odd), "cap=;join=;miterLimit=0");
}

TEST(RecorderValueText, DashCountsBeyondTwelveTouchOnlyTheTwelveEntries) {
  GuardedStyle full;
  full.style.dashCount = 12;
  for (int i = 0; i < 12; ++i) full.style.dashLengths[i] = i + 1;
  const std::string twelve = formatLineStyle(full.style);
  EXPECT_EQ(twelve,
            "cap=butt;join=miter;miterLimit=0;dashOffset=0;dashCount=12;dashLengths=1,2,3,4,5,6,7,8,9,10,11,12");
  GuardedStyle back;
  EXPECT_TRUE(parseLineStyle(twelve, back.style));
  EXPECT_TRUE(back.style == full.style);

  GuardedStyle thirteen;
  // The first twelve lengths are stored before the thirteenth makes the parse fail, so the style
  // is not left as it was.
  EXPECT_FALSE(parseLineStyle("dashCount=13;dashLengths=1,2,3,4,5,6,7,8,9,10,11,12,13", thirteen.style));
  EXPECT_EQ(thirteen.style.dashLengths[11], 12);
  EXPECT_TRUE(thirteen.guardIntact());

  GuardedStyle large;
  // The count is kept as read, although it is far beyond the twelve entries, and it exceeds the
  // int32 range that readInteger saturates to.
  EXPECT_TRUE(parseLineStyle("dashCount=3000000000;dashLengths=1,2", large.style));
  EXPECT_EQ(large.style.dashCount, 3000000000u);
  const std::string written = formatLineStyle(large.style);
  // The count is written unchanged, but the lengths end after twelve entries, with zeros for those
  // never set.
  EXPECT_EQ(written, "cap=butt;join=miter;miterLimit=0;dashOffset=0;dashCount=3000000000;"
                     "dashLengths=1,2,0,0,0,0,0,0,0,0,0,0");
  EXPECT_TRUE(large.guardIntact());
  GuardedStyle wrapped;
  // A negative count wraps around, -1 to 0xFFFFFFFF, whereas a count too large for 32 bits stops
  // at that same value, as the last parse below shows.
  EXPECT_TRUE(parseLineStyle("dashCount=-1", wrapped.style));
  EXPECT_EQ(wrapped.style.dashCount, 0xFFFFFFFFu);
  GuardedStyle rewritten;
  EXPECT_TRUE(parseLineStyle(formatLineStyle(wrapped.style), rewritten.style));
  EXPECT_EQ(rewritten.style.dashCount, 0xFFFFFFFFu);
  EXPECT_TRUE(parseLineStyle("dashCount=99999999999999999", rewritten.style));
  EXPECT_EQ(rewritten.style.dashCount, 0xFFFFFFFFu);
  EXPECT_TRUE(wrapped.guardIntact() && rewritten.guardIntact());
}

TEST(RecorderValueText, TheFormatServesEachTypeWithItsSerializer) {
  XML& format = XML::get();
  Wex::IValueSerializer<>* colors = format.getSerializer(Nev::typeIdOf<ColorDesc>());
  ASSERT_NE(colors, nullptr);
  ColorDesc color(0x80FF0000u);
  Core::String text;
  // Serializers take untyped pointers, so the object passed has to be of the type whose id was
  // looked up.
  EXPECT_TRUE(colors->toString(&color, text));
  EXPECT_EQ(text, "255,0,0,128");
  // The serializer keeps the rule of parseColor: too few parts fail and leave the colour alone.
  EXPECT_FALSE(colors->fromString("1,2,3", &color));
  EXPECT_EQ(color.argb, 0x80FF0000u);
  // The remaining six value types. Comparing the ids as well would reveal a type served by another
  // type's serializer.
  for (uint32 id : {Nev::typeIdOf<Geometry::VPoint<double>>(), Nev::typeIdOf<Geometry::VSize<double>>(),
                    Nev::typeIdOf<Geometry::VRect<double>>(), Nev::typeIdOf<Geometry::VTransform<double>>(),
                    Nev::typeIdOf<LineStyle>(), Nev::typeIdOf<FloatList>()}) {
    ASSERT_NE(format.getSerializer(id), nullptr);
    EXPECT_EQ(format.getSerializer(id)->getTypeId(), id);
  }
  // With a shared id, plain integers would be written as colours.
  EXPECT_NE(Nev::typeIdOf<ColorDesc>(), Nev::typeIdOf<uint32>());
}
