/*
 * Pins down the text form of each default value serializer in both directions, since stored
 * documents depend on it. The write and read helpers run one value through a serializer's proxy
 * and expect the call to succeed, even for malformed text, which yields a fallback value and not
 * an error. The last test drives the reference list serializer, which splits text at the bars and
 * leaves each part to an inner serializer.
 */
#include "toolkits/reflection/anyvalue.h"
#include "toolkits/reflection/typetable.h"
#include "toolkits/serialization/default_serialization.h"
#include "tests/support/german_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Wex;
using Malvor::Wex::XML::DefaultSerializer;

namespace {

template <class X>
std::string write(const X& value) {
  Core::String text;
  EXPECT_TRUE(ValueSerializerProxy<DefaultSerializer<X>>().toString(&value, text));
  return text;
}

// The initial value makes it visible whether the serializer overwrites its target or leaves it
// alone, as it does for an empty bool.
template <class X>
X read(const std::string& text, X initial = X()) {
  X value = initial;
  EXPECT_TRUE(ValueSerializerProxy<DefaultSerializer<X>>().fromString(text, &value));
  return value;
}

TEST(DefaultSerializers, Bool) {
  EXPECT_EQ(write(true), "true");
  EXPECT_EQ(write(false), "false");
  struct Case {
    const char* text;
    bool initial, value;
  };
  // Exactly false, FALSE and 0 give false here, and empty text keeps the initial value. The other
  // texts give true, including False in mixed case and false behind a space, because neither case
  // nor blanks are normalised.
  const std::vector<Case> cases = {
      {"false", true, false}, {"FALSE", true, false}, {"0", true, false}, {"False", false, true},
      {"true", false, true},  {"1", false, true},     {"yes", false, true}, {"", true, true},
      {"", false, false},     {" false", false, true}, {"00", false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(read<bool>(c.text, c.initial), c.value) << "'" << c.text << "'";
}

TEST(DefaultSerializers, CharactersKeepTheirCode) {
  EXPECT_EQ(write<uint8>('A'), "A");
  EXPECT_EQ(write<char>('z'), "z");
  EXPECT_EQ(read<uint8>("  Q rest"), 'Q');
  EXPECT_EQ(read<char>("\tx"), 'x');
  // Blank text sets 0 and does not keep the 9, unlike empty text for a bool.
  EXPECT_EQ(read<uint8>("   ", 9), 0);
  // Codes from 128 on are written as their UTF-8 character, which stays
  // readable XML and reads back as the same code.
  EXPECT_EQ(write<uint8>(0xE9), "\xC3\xA9");
  EXPECT_EQ(write<uint8>(0x80), "\xC2\x80");
  // Starts behind the space, 0x20, because the reader skips leading blanks and could not give a
  // space back.
  for (int code = 0x21; code < 256; ++code) {
    EXPECT_EQ(read<uint8>(write<uint8>(uint8(code))), code) << code;
    EXPECT_EQ(uint8(read<char>(write<char>(char(code)))), code) << code;
  }
}

TEST(DefaultSerializers, Integers) {
  EXPECT_EQ(write<uint16>(65535), "65535");
  EXPECT_EQ(write<uint32>(4000000000u), "4000000000");
  EXPECT_EQ(write<uint64>(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(write<int16>(-32768), "-32768");
  EXPECT_EQ(write<int32>(-42), "-42");
  EXPECT_EQ(write<int64>(INT64_MIN), "-9223372036854775808");

  EXPECT_EQ(read<int32>(" 42abc"), 42);
  EXPECT_EQ(read<int32>("abc", 5), 0);
  EXPECT_EQ(read<int32>("-7"), -7);
  // Numbers outside the type's range stop at its nearest end and do not wrap around.
  EXPECT_EQ(read<int32>("3000000000"), INT32_MAX);
  EXPECT_EQ(read<int16>("-40000"), INT16_MIN);
  EXPECT_EQ(read<uint16>("70000"), 65535);
  EXPECT_EQ(read<uint32>("  +12"), 12u);
  // A negative number becomes 0 for an unsigned type, not 4294967295.
  EXPECT_EQ(read<uint32>("-1"), 0u);
  EXPECT_EQ(read<uint64>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(read<int64>("-9223372036854775808"), INT64_MIN);
}

TEST(DefaultSerializers, FloatingNumbers) {
  EXPECT_EQ(write(0.1), "0.1");
  EXPECT_EQ(write(1234567.0), "1.23457e+06");
  // Six significant digits are kept, so 1234567 comes back as 1234570.
  EXPECT_EQ(read<double>("1.23457e+06"), 1234570.0);
  EXPECT_EQ(write(1e-05), "1e-05");
  EXPECT_EQ(write(100.0), "100");
  EXPECT_EQ(write(0.5f), "0.5");
  EXPECT_EQ(write(1234567.0f), "1.23457e+06");
  EXPECT_EQ(read<float>("2.5e-1"), 0.25f);
  EXPECT_EQ(read<double>("x1", 3.0), 0.0);
  EXPECT_EQ(read<double>("  7.5px"), 7.5);
}

TEST(DefaultSerializers, NumbersIgnoreTheHostsLocale) {
  TestSupport::GermanLocale german;
  ASSERT_TRUE(german.active()) << "the test needs a locale with a decimal comma";
  EXPECT_EQ(write(0.5), "0.5");
  EXPECT_EQ(write(1234567.0), "1.23457e+06");
  EXPECT_EQ(write(-0.25f), "-0.25");
  EXPECT_EQ(read<double>("0.5"), 0.5);
  EXPECT_EQ(read<float>("1.5"), 1.5f);
  // The comma ends the number even where the locale uses it as the decimal point, leaving just the
  // 0.
  EXPECT_EQ(read<double>("0,5"), 0.0);
}

TEST(DefaultSerializers, TerminatedStrings) {
  char text[] = "a&b";
  EXPECT_EQ(write<char*>(text), "a&b");
  EXPECT_EQ(write<char*>(nullptr), "");
  // Reading allocates the buffer with new[], and the caller has to free it with delete[].
  char* readBack = read<char*>("hello");
  ASSERT_NE(readBack, nullptr);
  EXPECT_STREQ(readBack, "hello");
  delete[] readBack;

  char16_t wide[] = u"gr\u00FC\u00DFe \u20AC \U0001F600";
  const std::string utf8 = write<char16_t*>(wide);
  // The literal is split before the e because a hex escape takes in every hex digit that follows.
  // The last character is a surrogate pair in UTF-16 and becomes four bytes.
  EXPECT_EQ(utf8, "gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  char16_t* wideBack = read<char16_t*>(utf8);
  ASSERT_NE(wideBack, nullptr);
  EXPECT_EQ(std::u16string(wideBack), std::u16string(wide));
  delete[] wideBack;
  EXPECT_EQ(write<char16_t*>(nullptr), "");
  // Invalid UTF-8 still yields an allocated empty string, so it has to be freed like any other.
  char16_t* invalid = read<char16_t*>("\xFF");
  EXPECT_EQ(std::u16string(invalid), u"");
  delete[] invalid;
}

TEST(DefaultSerializers, CoreString) {
  EXPECT_EQ(write(Core::String("x y")), "x y");
  EXPECT_EQ(read<Core::String>("copied", "old"), "copied");
  EXPECT_EQ(read<Core::String>("", "old"), "");
}

TEST(DefaultSerializers, UInt64Lists) {
  XML::UInt64List list{1, 2, 3};
  EXPECT_EQ(write(list), "1|2|3");
  EXPECT_EQ(write(XML::UInt64List()), "");
  // Empty parts are dropped here, while the reference list serializer keeps a slot for them.
  EXPECT_EQ(read<XML::UInt64List>("1||2|"), (XML::UInt64List{1, 2}));
  // Reading appends to the list, so the 9 stays in front.
  EXPECT_EQ(read<XML::UInt64List>("4|5", XML::UInt64List{9}), (XML::UInt64List{9, 4, 5}));
  EXPECT_EQ(read<XML::UInt64List>("18446744073709551615|x"), (XML::UInt64List{UINT64_MAX, 0}));
}

// A reference list over plain integers, as a reference field's accessor
// would present one.
class IntReferences : public Nev::IReferenceView {
 public:
  uint32 getCount() const override { return uint32(items.size()); }
  // The index has to be below getCount, and the address holds only until the next resize or clear.
  void* at(uint32 index) override { return &items[index]; }
  void clear() override { items.clear(); }
  bool resize(uint32 count) override {
    items.resize(count);
    return true;
  }
  std::vector<int32> items;
};

TEST(ObjectRefSerializer, WritesAndReadsThroughTheInnerSerializer) {
  ValueSerializerProxy<DefaultSerializer<int32>> inner;
  // The serializer works through the address of inner, which therefore has to outlive it.
  ValueSerializerDelegate<XML::ObjectRefSerializer> serializer(&inner, 4242);
  EXPECT_EQ(serializer.getTypeId(), 4242u);

  IntReferences list;
  list.items = {1, -2, 3};
  Core::String text;
  EXPECT_TRUE(serializer.toString(&list, text));
  EXPECT_EQ(text, "1|-2|3");

  EXPECT_TRUE(serializer.fromString("4||5", &list));
  // The empty middle part keeps its place and becomes 0, so later references do not move up.
  EXPECT_EQ(list.items, (std::vector<int32>{4, 0, 5}));
  // Text of nothing but blanks leaves the list as it was and still succeeds.
  EXPECT_TRUE(serializer.fromString(" \t\r\n", &list));
  EXPECT_EQ(list.items, (std::vector<int32>{4, 0, 5}));
  // Other text replaces the old content: three items shrink to one.
  EXPECT_TRUE(serializer.fromString("7", &list));
  EXPECT_EQ(list.items, (std::vector<int32>{7}));
}

}  // namespace
