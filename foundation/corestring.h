// The toolkits' 8-bit strings. Text in them is UTF-8.
#pragma once

#include "foundation/ftypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace Malvor {
namespace Core {

// The toolkits' owning string, with the standard string's semantics.
using String = std::string;

// A non-owning, unterminated view of 8-bit text with the standard view's
// semantics. Positions are size_t; a failed search answers npos (-1).
class StringView : public std::string_view {
 public:
  constexpr StringView() noexcept = default;
  constexpr StringView(const char* text, size_t size) noexcept : std::string_view(text, size) {}
  // A view of the text up to its terminator; an empty view for null.
  constexpr StringView(const char* text) noexcept : std::string_view(text ? std::string_view(text) : std::string_view()) {}
  constexpr StringView(std::string_view view) noexcept : std::string_view(view) {}
  StringView(const String& text) noexcept : std::string_view(text) {}

  using std::string_view::find;

  // The first position at or after pos holding c, or npos (also when pos is
  // at or past the end).
  size_t find(char c, size_t pos = 0) const noexcept;
  // The first position at or after pos whose character occurs in set.
  size_t findFirstOf(StringView set, size_t pos = 0) const noexcept;
  // The first position at or after pos whose character does not occur in the
  // terminated set.
  size_t findFirstNotOf(const char* set, size_t pos = 0) const noexcept;
};

// The pieces of text between separators, as views into text (no copies).
// "a||b" split at '|' gives a, (empty), b; with skipEmpty the empty pieces are
// left out, so an empty text gives one empty piece, or none with skipEmpty.
std::vector<StringView> split(StringView text, char separator, bool skipEmpty);
// The same, splitting at every character that occurs in separators.
std::vector<StringView> split(StringView text, StringView separators, bool skipEmpty);

// Appends the decimal digits of value: no sign, no leading zeros, "0" for 0.
void appendDecimal(String& out, uint8 value);

}  // namespace Core
}  // namespace Malvor
