/*
 * Checks the string view searches, splitting, decimal output and UTF conversion of the Core string
 * helpers. Much of it concerns borrowed text: views have a size of their own, may lack a
 * terminating zero, and split() returns pieces that point into its input. Conversions are checked
 * in both directions and with malformed input.
 */
#include "foundation/corestring.h"
#include "foundation/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;

namespace {

// Copies the pieces into strings so they can be compared with the expected lists.
std::vector<std::string> texts(const std::vector<Core::StringView>& pieces) {
  std::vector<std::string> out;
  for (auto p : pieces) out.emplace_back(p);
  return out;
}

using Pieces = std::vector<std::string>;

TEST(CoreStringView, Searches) {
  Core::StringView v("a b,c");
  EXPECT_EQ(v.find('b', 0), 2u);
  // The second argument is where the search starts, so the match at 0 is passed over.
  EXPECT_EQ(v.find('a', 1), Core::StringView::npos);
  EXPECT_EQ(v.find('a', 5), Core::StringView::npos);
  // A start beyond the end is allowed and finds nothing.
  EXPECT_EQ(v.find('a', 100), size_t(-1));
  EXPECT_EQ(v.findFirstOf(" ,", 0), 1u);
  EXPECT_EQ(v.findFirstOf(" ,", 2), 3u);
  EXPECT_EQ(v.findFirstOf(";", 0), Core::StringView::npos);
  EXPECT_EQ(v.findFirstNotOf("a ", 0), 2u);
  EXPECT_EQ(Core::StringView("   ").findFirstNotOf(" ", 0), Core::StringView::npos);
  EXPECT_EQ(Core::StringView(nullptr).size(), 0u);
}

TEST(CoreStringView, ViewsStopAtTheirSize) {
  const char text[] = "abc|def";
  // The separator sits at index 3, just outside a view of three characters; reading on to the
  // terminating zero would find it.
  Core::StringView v(text, 3);
  EXPECT_EQ(v.find('|', 0), Core::StringView::npos);
  EXPECT_EQ(texts(Core::split(v, '|', false)), (Pieces{"abc"}));
}

TEST(CoreSplit, AtOneCharacter) {
  // Without skipping, n separators give n + 1 pieces, so an empty text gives one empty piece. With
  // skipping it gives none.
  struct Case {
    const char* text;
    bool skipEmpty;
    Pieces expected;
  } cases[] = {
      {"a||b", false, {"a", "", "b"}}, {"a||b", true, {"a", "b"}},   {"a|", false, {"a", ""}},
      {"a|", true, {"a"}},             {"", false, {""}},            {"", true, {}},
      {"1|2|", true, {"1", "2"}},      {"1|2|", false, {"1", "2", ""}}, {"|", false, {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(Core::split(c.text, '|', c.skipEmpty)), c.expected) << c.text;
}

TEST(CoreSplit, AtAnyOfASet) {
  EXPECT_EQ(texts(Core::split("a b,c", Core::StringView(" ,;"), false)), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(texts(Core::split("a, b;;c", Core::StringView(" ,;"), true)), (Pieces{"a", "b", "c"}));
  // Each character of the set splits by itself: between the comma and the blank lies an empty
  // piece.
  EXPECT_EQ(texts(Core::split("a, b", Core::StringView(" ,;"), false)), (Pieces{"a", "", "b"}));
}

TEST(CoreSplit, PiecesPointIntoTheText) {
  Core::String text = "x|y";
  auto pieces = Core::split(text, '|', false);
  ASSERT_EQ(pieces.size(), 2u);
  // The second piece begins at offset 2 of the original, so text has to outlive the pieces.
  EXPECT_EQ(pieces[1].data(), text.data() + 2);
}

TEST(CoreAppendDecimal, Digits) {
  // Covers each change in digit count; 205 shows that a zero inside the number is kept.
  struct Case {
    uint8 value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {205, "205"}, {255, "255"}};
  for (const auto& c : cases) {
    Core::String out = "#";
    Core::appendDecimal(out, c.value);
    EXPECT_EQ(out, std::string("#") + c.text);
  }
}

TEST(CoreUtf, RoundTrip) {
  const char utf8[] = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, a umlaut, euro, an emoji
  std::wstring wide = Core::utf8ToUtf16(utf8);
  // The emoji is U+1F600, beyond 16 bits, and becomes the surrogate pair D83D DE00.
  EXPECT_EQ(wide, (std::wstring{L'A', wchar_t(0xE4), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00)}));
  EXPECT_EQ(Core::utf16ToUtf8(wide), utf8);
  EXPECT_EQ(Core::utf16ToUtf8(wide.c_str()), utf8);
}

TEST(CoreUtf, ConvertsExactlyTheGivenSize) {
  // The size decides, not the zero in the middle: all five characters are converted.
  const char text[] = "ab\0cd";
  EXPECT_EQ(Core::utf8ToUtf16(Core::StringView(text, 5)), std::wstring(L"ab\0cd", 5));
  EXPECT_EQ(Core::utf8ToUtf16(Core::StringView(text, 1)), L"a");
  EXPECT_EQ(Core::utf16ToUtf8(std::wstring_view(L"xyz", 2)), "xy");
}

TEST(CoreUtf, EmptyAndInvalidInput) {
  EXPECT_EQ(Core::utf8ToUtf16(""), L"");
  EXPECT_EQ(Core::utf8ToUtf16("\xFF\xFE"), L"");
  // Invalid input empties the whole result; the valid "ok" before it is not returned either.
  EXPECT_EQ(Core::utf8ToUtf16("ok\xC3"), L"");  // cut in the middle of a sequence
  EXPECT_EQ(Core::utf16ToUtf8(std::wstring_view()), "");
  EXPECT_EQ(Core::utf16ToUtf8(static_cast<const char16*>(nullptr)), "");
  EXPECT_EQ(Core::utf16ToUtf8(L""), "");
}

}  // namespace
