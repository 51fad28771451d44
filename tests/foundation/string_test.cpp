/*
 * Exercises a length-carrying text view, an owning string and a counted object wrapped around such
 * a string. The view answers a request for the other character width with empty text, while the
 * owning string converts its own storage when read, so reading it can change what isWideString
 * reports next. Width checks therefore come before the reads that would switch it. The view's
 * comparing, searching and substring code is tested for mixed widths and for views that end before
 * their terminator. The last test reaches one text through two interfaces and follows the
 * reference count down to zero.
 */
#include "foundation/fstring.h"
#include "foundation/stringobject.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using namespace Malvor;

namespace {

// Windows code page numbers. Passing a page explicitly keeps the expected bytes independent of the
// machine's ANSI page.
constexpr uint32 kWestern = 1252;
constexpr uint32 kUtf8 = 65001;

// Takes a non-const reference because narrowText converts the string in place. A test that cares
// about the width has to check it before calling this or wide.
std::string narrow(String& s) { return s.narrowText(); }
std::wstring wide(String& s) { return s.wideText(); }

TEST(ConstString, Views) {
  ConstString a("abc");
  EXPECT_EQ(a.length(), 3);
  EXPECT_FALSE(a.isWideString());
  EXPECT_STREQ(a.narrowText(), "abc");
  // A view cannot convert. The other width reads as an empty terminated text, not as null, and
  // single characters read as 0.
  EXPECT_STREQ(a.wideText(), L"");
  EXPECT_EQ(a.narrowCharAt(2), 'c');
  // Index 3 equals the length, and reading there gives 0.
  EXPECT_EQ(a.narrowCharAt(3), 0);
  EXPECT_EQ(a.wideCharAt(0), 0);
  ConstString w(L"xy");
  EXPECT_TRUE(w.isWideString());
  EXPECT_STREQ(w.narrowText(), "");
  EXPECT_STREQ(w.text(), L"xy");
  EXPECT_EQ(w.wideCharAt(1), L'y');
  EXPECT_EQ(w.narrowCharAt(1), 0);
  ConstString none(static_cast<const char8*>(nullptr));
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.length(), 0);
  EXPECT_STREQ(none.narrowText(), "");
  // An explicit length shorter than the text cuts the view, though no terminator stands at that
  // place.
  EXPECT_EQ(ConstString("abcdef", 2).length(), 2);
}

TEST(ConstString, LengthsBeyond30BitsAreRefused) {
  // Refused before a character is read: the short texts are never overrun.
  const int32 tooLong = int32(ConstString::kMaxLength) + 1;
  EXPECT_TRUE(ConstString("abc", tooLong).isEmpty());
  EXPECT_EQ(ConstString(L"abc", tooLong).length(), 0);
  // With false as the last argument the length is taken as given, without looking for a
  // terminator, so the limit is what has to stop this call.
  EXPECT_TRUE(String("abc", tooLong, false).isEmpty());
  EXPECT_TRUE(String(L"abc", tooLong, false).isEmpty());
  String s(L"keep");
  // A refused assign reports false and leaves the previous text and width as they were.
  EXPECT_FALSE(s.assign(L"abc", tooLong, false));
  EXPECT_EQ(wide(s), L"keep");
  // Within the limit a terminated text stops at its terminator.
  EXPECT_EQ(String("abc", tooLong - 1).length(), 3);
}

TEST(String, AccessorsConvertInPlace) {
  String s("abc");
  EXPECT_FALSE(s.isWideString());
  // The call rewrites the storage as 16-bit text, and the narrowText call below turns it back.
  // Each check of isWideString sees the effect of the accessor before it.
  EXPECT_STREQ(s.wideText(), L"abc");
  EXPECT_TRUE(s.isWideString());
  EXPECT_STREQ(s.narrowText(), "abc");
  EXPECT_FALSE(s.isWideString());
  // Reading a single character converts the whole string too, not just that character.
  EXPECT_EQ(s.wideCharAt(1), L'b');
  EXPECT_TRUE(s.isWideString());
  EXPECT_EQ(s.narrowCharAt(2), 'c');
  EXPECT_EQ(s.narrowCharAt(3), 0);
}

TEST(String, Constructors) {
  String empty;
  EXPECT_TRUE(empty.isEmpty());
  // A default string starts out wide, unlike one made from an empty or null 8-bit text.
  EXPECT_TRUE(empty.isWideString());
  String cut("abcdef", 3);
  EXPECT_EQ(narrow(cut), "abc");
  String exact("ab\0cd", 5, false);
  EXPECT_EQ(exact.length(), 5);
  // Six bytes are compared for a length of five: the embedded zero at index 2 is kept as text, and
  // the sixth byte is the terminator behind it.
  EXPECT_EQ(std::string(static_cast<const char*>(exact.ptr()), 6), std::string("ab\0cd\0", 6));
  // With the search for a terminator switched off, a negative length gives no usable size, so the
  // string stays empty.
  String refused("abc", -1, false);
  EXPECT_TRUE(refused.isEmpty());
  String wideCut(L"wxyz", 2);
  EXPECT_EQ(wideCut.length(), 2);
  EXPECT_EQ(wide(wideCut), L"wx");
  // The length is an upper bound here: the terminator after one character ends the text before 5
  // is reached.
  String shortText(L"w", 5);
  EXPECT_EQ(shortText.length(), 1);
  // The unsigned second argument selects the code page constructor, where the plain 3 above meant
  // a length. In page 1252 the byte 0xE4 is U+00E4 and 0x80 is the euro sign U+20AC.
  String fromPage("\xE4\x80", kWestern);
  EXPECT_TRUE(fromPage.isWideString());
  EXPECT_EQ(wide(fromPage), (std::wstring{wchar_t(0xE4), wchar_t(0x20AC)}));
  // 0xC3 opens a two-byte UTF-8 sequence whose second byte is absent. The conversion fails and the
  // text is kept as 8-bit.
  String invalidUtf8("\xC3", kUtf8);
  EXPECT_FALSE(invalidUtf8.isWideString());
  // Copying with a count cuts the text but keeps the width of the source.
  String copy(fromPage, 1);
  EXPECT_EQ(copy.length(), 1);
  EXPECT_TRUE(copy.isWideString());
  String nothing(static_cast<const char8*>(nullptr), kWestern);
  EXPECT_TRUE(nothing.isEmpty());
  EXPECT_FALSE(nothing.isWideString());
}

TEST(String, CopiesAreIndependent) {
  String a("one");
  String b(a);
  b = "two";
  EXPECT_EQ(narrow(a), "one");
  EXPECT_EQ(narrow(b), "two");
  a = b;
  EXPECT_EQ(narrow(a), "two");
  // Equal text in different blocks: assignment copies the characters, so changing one string
  // cannot reach the other.
  EXPECT_NE(a.ptr(), b.ptr());
  // Source and target share one block here, so the text must not be dropped before it has been
  // read.
  a = a;
  EXPECT_EQ(narrow(a), "two");
  a = "";
  EXPECT_TRUE(a.isEmpty());
  EXPECT_FALSE(a.isWideString());
  b = static_cast<const char8*>(nullptr);
  EXPECT_TRUE(b.isEmpty());
}

TEST(String, AssignAndAppend) {
  String s;
  s.assign(ConstString("hello"), 4);
  EXPECT_EQ(narrow(s), "hell");
  EXPECT_TRUE(s.assign(L"ab", 1));
  EXPECT_EQ(wide(s), L"a");
  // The count limits the appended text: two characters of "bcd" after "a" give "abc".
  EXPECT_TRUE(s.append(L"bcd", 2));
  EXPECT_EQ(wide(s), L"abc");
  String n("xy");
  // Appending wide text to an 8-bit string widens what was already there, so both parts end up in
  // one width.
  EXPECT_TRUE(n.append(L"z"));
  EXPECT_TRUE(n.isWideString());
  EXPECT_EQ(wide(n), L"xyz");
  String e("");
  // The width switches even when there is no earlier text to convert.
  EXPECT_TRUE(e.append(L"q"));
  EXPECT_TRUE(e.isWideString());
  EXPECT_EQ(wide(e), L"q");
  // Appending part of itself survives the block moving.
  String self(L"abcdef");
  // The source points into the string's own block, at index 2. Growing may move that block, so
  // "cde" has to be found again afterwards.
  EXPECT_TRUE(self.append(self.wideText() + 2, 3));
  EXPECT_EQ(wide(self), L"abcdefcde");
  // The own buffer is not appended to itself.
  EXPECT_TRUE(self.append(self.wideText()));
  // The call above reports success although nothing was added: the length is still 6 + 3 = 9.
  EXPECT_EQ(self.length(), 9);
}

TEST(String, Resize) {
  String s("ab");
  // The arguments are the size, the width and whether to fill with blanks. The filled characters 2
  // to 4 become part of the text once setLength(5) is called.
  ASSERT_TRUE(s.resize(5, false, true));
  s.setLength(5);
  EXPECT_EQ(narrow(s), "ab   ");
  // Size 0 empties the string and still applies the requested width.
  ASSERT_TRUE(s.resize(0, true));
  EXPECT_TRUE(s.isEmpty());
  EXPECT_TRUE(s.isWideString());
  // One character over the limit is refused, the same bound the constructors keep.
  EXPECT_FALSE(s.resize(ConstString::kMaxLength + 1, false));
  ASSERT_TRUE(s.resize(2, true, true));
  s.setLength(2);
  EXPECT_EQ(wide(s), L"  ");
}

TEST(String, Remove) {
  // A negative n removes through to the end, so {1, -1} leaves "a". A count that is too large is
  // clipped, so {2, 10} leaves "ab". Index 4 is the length and removes nothing.
  struct Case {
    uint32 index;
    int32 n;
    const char* expected;
  } cases[] = {{1, -1, "a"}, {4, 1, "abcd"}, {1, 2, "ad"}, {0, 4, ""}, {2, 10, "ab"}, {0, 0, "abcd"}, {3, 1, "abc"}};
  for (const auto& c : cases) {
    String s("abcd");
    s.remove(c.index, c.n);
    EXPECT_EQ(narrow(s), c.expected) << c.index << "," << c.n;
    // The stored length is checked separately, since narrow stops at the terminator and would hide
    // a length that was not updated.
    EXPECT_EQ(s.length(), int32(std::strlen(c.expected)));
  }
  String w(L"abcd");
  w.remove(1, 1);
  EXPECT_EQ(wide(w), L"acd");
}

TEST(String, EraseChars) {
  String s("a-b_c-");
  // The argument is a set of characters, not a substring: dashes and underscores go wherever they
  // stand, and the rest closes up.
  EXPECT_TRUE(s.eraseChars("-_"));
  EXPECT_EQ(narrow(s), "abc");
  EXPECT_EQ(s.length(), 3);
  String w(L"x--y");
  EXPECT_TRUE(w.eraseChars("-"));
  EXPECT_EQ(wide(w), L"xy");
  String n("p,q");
  // A wide set applied to 8-bit text does not widen the text.
  EXPECT_TRUE(n.eraseChars(L","));
  EXPECT_FALSE(n.isWideString());
  EXPECT_EQ(narrow(n), "pq");
  // A null set counts as success.
  EXPECT_TRUE(n.eraseChars(static_cast<const char8*>(nullptr)));
  String all("aaa");
  EXPECT_TRUE(all.eraseChars("a"));
  EXPECT_TRUE(all.isEmpty());
}

TEST(String, ToLower) {
  String s("MiXeD 1");
  s.toLower();
  EXPECT_EQ(narrow(s), "mixed 1");
  // U+00C4 becomes U+00E4, so lowering wide text reaches letters beyond ASCII.
  String w(L"ABC\x00C4");
  w.toLower();
  EXPECT_EQ(wide(w), L"abc\x00E4");
}

TEST(String, ConversionsWithExplicitPages) {
  String s(L"\x00E4\x20AC");
  // U+00E4 takes two bytes in UTF-8 and U+20AC three, which gives the length 5 below. The length
  // of 8-bit text counts bytes, not characters.
  ASSERT_TRUE(s.convertToNarrow(kUtf8));
  EXPECT_EQ(std::string(static_cast<const char*>(s.ptr())), "\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(s.length(), 5);
  // The page must be the one the bytes were written in, otherwise the two characters would not
  // come back.
  ASSERT_TRUE(s.convertToWide(kUtf8));
  EXPECT_EQ(wide(s), L"\x00E4\x20AC");
  ASSERT_TRUE(s.convertToNarrow(kWestern));
  EXPECT_EQ(std::string(static_cast<const char*>(s.ptr())), "\xE4\x80");
  // A second narrowing of 8-bit text into another page re-encodes it from
  // the ANSI page; with ASCII text the result does not depend on that page.
  String ascii("plain");
  ASSERT_TRUE(ascii.convertToNarrow(kUtf8));
  EXPECT_FALSE(ascii.isWideString());
  EXPECT_EQ(std::string(static_cast<const char*>(ascii.ptr())), "plain");
}

TEST(String, NarrowingIntoUtf8ReencodesFromTheAnsiPage) {
  // The byte 0xE4 stands for U+00E4 under page 1252. Under another ANSI page the expected UTF-8
  // bytes would differ, so the test is skipped.
  if (GetACP() != kWestern) GTEST_SKIP() << "the system's ANSI page is " << GetACP() << ", not 1252";
  String s("\xE4");
  ASSERT_TRUE(s.convertToNarrow(kUtf8));
  EXPECT_EQ(std::string(static_cast<const char*>(s.ptr())), "\xC3\xA4");
}

TEST(String, FailedConversionsLeaveTheText) {
  String bad("\xC3(", kUtf8);  // not UTF-8: stays 8-bit
  EXPECT_FALSE(bad.isWideString());
  // "(" cannot continue the sequence that 0xC3 opens. The failure is reported and the bytes stay
  // readable.
  EXPECT_FALSE(bad.convertToWide(kUtf8));
  EXPECT_EQ(std::string(static_cast<const char*>(bad.ptr())), "\xC3(");
  // The length is 2 but the first character is a terminator. Conversion fails, and wideText then
  // answers with an empty text instead of null.
  String leadingNul("\0x", 2, false);
  EXPECT_FALSE(leadingNul.convertToWide(kWestern));
  EXPECT_FALSE(leadingNul.isWideString());
  EXPECT_STREQ(leadingNul.wideText(), L"");
  String empty("");
  // Empty text has nothing that could fail to convert, so the width changes and the call succeeds.
  EXPECT_TRUE(empty.convertToWide(kWestern));
  EXPECT_TRUE(empty.isWideString());
  EXPECT_TRUE(empty.convertToNarrow(kWestern));
  EXPECT_FALSE(empty.isWideString());
}

TEST(ConstString, CopySubstring) {
  ConstString s("abcdef");
  String out;
  EXPECT_TRUE(s.copySubstring(out, 2, 3));
  EXPECT_EQ(narrow(out), "cde");
  // A count of -1 takes everything up to the end, and 100 is clipped to the two characters left.
  EXPECT_TRUE(s.copySubstring(out, 4, -1));
  EXPECT_EQ(narrow(out), "ef");
  EXPECT_TRUE(s.copySubstring(out, 4, 100));
  EXPECT_EQ(narrow(out), "ef");
  // A start at the length is a failure, not an empty result, and the same holds for any start in
  // an empty text.
  EXPECT_FALSE(s.copySubstring(out, 6, 1));
  EXPECT_FALSE(ConstString("").copySubstring(out, 0, 1));
  String self(L"hello");
  // Source and destination are the same string, so the part must survive the overwriting of its
  // own block.
  EXPECT_TRUE(self.copySubstring(self, 1, 3));
  EXPECT_EQ(wide(self), L"ell");
}

TEST(ConstString, Compare) {
  // One comparison. n limits how many characters take part: 0 makes any two texts equal, 2 makes
  // "abc" equal to "ab", and -1 compares to the ends. The width of each side follows from its
  // literal.
  struct Case {
    ConstString a, b;
    int32 n;
    CompareMode mode;
    int sign;
  } cases[] = {
      {"abc", "xyz", 0, kCaseSensitive, 0},        {"", "abc", -1, kCaseSensitive, -1},
      {"abc", "", -1, kCaseSensitive, 1},          {"", "", -1, kCaseSensitive, 0},
      {"abc", "abc", -1, kCaseSensitive, 0},       {"abc", "abd", -1, kCaseSensitive, -1},
      {"abd", "abc", -1, kCaseSensitive, 1},       {"ab", "abc", -1, kCaseSensitive, -1},
      {"abc", "ab", -1, kCaseSensitive, 1},        {"abc", "ab", 2, kCaseSensitive, 0},
      {"ABC", "abc", -1, kCaseSensitive, -1},      {"ABC", "abc", -1, kCaseInsensitive, 0},
      {"ABC", L"abc", -1, kCaseInsensitive, 0},    {"ABC", L"abc", -1, kCaseSensitive, -1},
      {L"abc", "abd", -1, kCaseSensitive, -1},     {L"ab", L"abc", -1, kCaseSensitive, -1},
      {L"abc", L"ab", -1, kCaseSensitive, 1},      {L"b", L"a", -1, kCaseSensitive, 1},
      {L"ABC", L"abc", -1, kCaseInsensitive, 0},   {L"abcx", L"abcy", 3, kCaseSensitive, 0},
      // Views end at their length even without a terminator there.
      {ConstString("abcdef", 3), "abc", -1, kCaseSensitive, 0},
      {ConstString("abcdef", 3), ConstString("abcxyz", 3), -1, kCaseSensitive, 0},
      {ConstString(L"abcdef", 3), L"abc", -1, kCaseSensitive, 0},
      {ConstString("abcdef", 3), "abcd", -1, kCaseSensitive, -1},
  };
  int row = 0;
  for (const auto& c : cases) {
    int32 r = c.a.compare(c.b, c.n, c.mode);
    // The result is reduced to -1, 0 or 1, because the table fixes the order of the texts and not
    // the size of the difference.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << "row " << row;
    ++row;
  }
}

TEST(ConstString, CompareFrom) {
  ConstString s("xxabc");
  EXPECT_EQ(s.compareFrom(2, "abc", -1, kCaseSensitive), 0);
  EXPECT_EQ(s.compareFrom(2, "ABC", -1, kCaseInsensitive), 0);
  EXPECT_EQ(s.compareFrom(2, L"abc", -1, kCaseSensitive), 0);
  // Starting at or beyond the end compares an empty rest, which sorts before "abc".
  EXPECT_LT(s.compareFrom(5, "abc", -1, kCaseSensitive), 0);
  EXPECT_LT(s.compareFrom(9, "abc", -1, kCaseSensitive), 0);
  EXPECT_EQ(ConstString(L"..hey").compareFrom(2, "hey", -1, kCaseSensitive), 0);
  // The view ends after five characters, so the rest is "abc" even though "def" follows in memory.
  EXPECT_EQ(ConstString("xxabcdef", 5).compareFrom(2, "abc", -1, kCaseSensitive), 0);
}

TEST(ConstString, FindText) {
  ConstString s("abcabc");
  EXPECT_EQ(s.findFrom(0, ConstString("bc"), -1, kCaseSensitive), 1);
  EXPECT_EQ(s.findFrom(2, ConstString("bc"), -1, kCaseSensitive), 4);
  EXPECT_EQ(s.findFrom(0, ConstString("BC"), -1, kCaseInsensitive), 1);
  EXPECT_EQ(s.findFrom(0, ConstString("BC"), -1, kCaseSensitive), -1);
  // The third argument limits the pattern: just the "c" of "cx" is searched, and it stands at 2.
  EXPECT_EQ(s.findFrom(0, ConstString("cx"), 1, kCaseSensitive), 2);
  // The last argument bounds the search. The first match is at 1, which lies beyond 0.
  EXPECT_EQ(s.findFrom(0, ConstString("bc"), -1, kCaseSensitive, 0), -1);
  // A negative start is treated as the beginning.
  EXPECT_EQ(s.findFrom(-5, ConstString("ab"), -1, kCaseSensitive), 0);
  // An empty pattern matches nowhere, and neither does one cut to zero characters on the next
  // line.
  EXPECT_EQ(s.findFrom(0, ConstString(""), -1, kCaseSensitive), -1);
  EXPECT_EQ(s.findFrom(0, ConstString("bc"), 0, kCaseSensitive), -1);
  EXPECT_EQ(s.findFrom(0, ConstString(L"ca"), -1, kCaseSensitive), 2);
  // The start position itself is searched, so the "a" at 3 is found there.
  EXPECT_EQ(ConstString(L"abcabc").findFrom(3, ConstString("a"), -1, kCaseSensitive), 3);
  // Matches are found only inside the view.
  EXPECT_EQ(ConstString("abcdef", 4).findFrom(0, ConstString("de"), -1, kCaseSensitive), -1);
  EXPECT_EQ(ConstString("abcdef", 4).findFrom(0, ConstString("cd"), -1, kCaseSensitive), 2);
  EXPECT_EQ(ConstString("abc").findFrom(0, ConstString("abcd"), -1, kCaseSensitive), -1);
}

TEST(ConstString, FindCharacter) {
  ConstString s("ABC");
  EXPECT_EQ(s.findFrom(0, 'b', kCaseInsensitive), 1);
  EXPECT_EQ(s.findFrom(0, 'b', kCaseInsensitive, 0), -1);
  EXPECT_EQ(s.findFrom(0, 'b', kCaseSensitive), -1);
  EXPECT_EQ(s.findFrom(2, 'C', kCaseSensitive), 2);
  EXPECT_EQ(s.findFrom(0, L'c', kCaseInsensitive), 2);
  // A character that does not fit in one byte is simply not found in 8-bit text.
  EXPECT_EQ(s.findFrom(0, wchar_t(0x4E00), kCaseSensitive), -1);
  ConstString w(L"xyz");
  EXPECT_EQ(w.findFrom(0, 'y', kCaseSensitive), 1);
  EXPECT_EQ(w.findFrom(0, L'Z', kCaseInsensitive), 2);
  // Zero is not found, so the terminator does not count as part of the text.
  EXPECT_EQ(w.findFrom(0, char8(0), kCaseSensitive), -1);
  EXPECT_EQ(ConstString("abcdef", 2).findFrom(0, 'c', kCaseSensitive), -1);
}

TEST(StringObject, InterfacesAndCounting) {
  // The new object carries one reference for this raw pointer. Each queryInterface below adds one,
  // giving the count of 3.
  StringObject* object = new StringObject();
  IPtr<IString> text;
  ASSERT_EQ(object->queryInterface(fuidData(IString::iid), reinterpret_cast<void**>(text.outPtr())), S_OK);
  IPtr<IStringResult> result;
  ASSERT_EQ(object->queryInterface(fuidData(IStringResult::iid), reinterpret_cast<void**>(result.outPtr())), S_OK);
  EXPECT_EQ(object->referenceCount(), 3);
  EXPECT_STREQ(object->className(), "StringObject");
  EXPECT_EQ(objectCast<StringObject>(text.get()), object);

  // Written through one interface and read through the other: both work on the same text.
  result->setText("abc");
  EXPECT_FALSE(text->isWide());
  EXPECT_STREQ(text->getWideText(), L"abc");
  EXPECT_TRUE(text->isWide());
  text->setNarrowText("x");
  EXPECT_STREQ(text->getNarrowText(), "x");
  text->setWideText(L"yz");
  EXPECT_TRUE(text->isWide());
  EXPECT_STREQ(text->getNarrowText(), "yz");
  // Null clears the text, and reading it back gives an empty string.
  text->setWideText(nullptr);
  EXPECT_STREQ(text->getWideText(), L"");

  // The object takes this block over, so it comes from the process heap and not from new. Four
  // characters hold "own" and its terminator.
  wchar_t* block = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, 4 * sizeof(wchar_t)));
  std::wcscpy(block, L"own");
  text->adoptBuffer(block, true);
  // The same address comes back, so the block was adopted and not copied. Its length of 3 is
  // measured, as adoptBuffer is given none.
  EXPECT_EQ(text->getWideText(), block);
  EXPECT_EQ(object->text().length(), 3);

  // Both interface pointers let go first, so the raw pointer's release is the last one and returns
  // 0. The object must not be used after it.
  result.reset();
  text.reset();
  EXPECT_EQ(object->release(), 0u);
}

}  // namespace
