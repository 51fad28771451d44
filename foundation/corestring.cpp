/*
 * Searches 8-bit text byte by byte and cuts it into pieces. Both split functions run the same loop
 * in splitAt and differ only in the search they hand it. The pieces point into the caller's text,
 * which must outlive them.
 */
#include "foundation/corestring.h"

#include <cstring>

namespace Malvor {
namespace Core {

size_t StringView::find(char c, size_t pos) const noexcept {
  for (size_t i = pos; i < size(); ++i)
    if ((*this)[i] == c) return i;
  return npos;
}

size_t StringView::findFirstOf(StringView set, size_t pos) const noexcept {
  for (size_t i = pos; i < size(); ++i)
    if (set.find((*this)[i], 0) != npos) return i;
  return npos;
}

size_t StringView::findFirstNotOf(const char* set, size_t pos) const noexcept {
  // A null set becomes an empty view, so the first position within the text then matches.
  StringView members(set);
  for (size_t i = pos; i < size(); ++i)
    if (members.find((*this)[i], 0) == npos) return i;
  return npos;
}

namespace {
template <class FindNext>
std::vector<StringView> splitAt(StringView text, bool skipEmpty, FindNext findNext) {
  std::vector<StringView> pieces;
  size_t pos = 0;
  for (;;) {
    size_t idx = findNext(pos);
    // With no separator left, the last piece runs to the end. "a|" thus ends with an empty piece
    // at position 2, unless skipEmpty drops it.
    if (idx == StringView::npos) idx = text.size();
    if (!(skipEmpty && idx == pos)) pieces.emplace_back(text.data() + pos, idx - pos);
    if (idx == text.size()) break;
    pos = idx + 1;
  }
  return pieces;
}
}  // namespace

std::vector<StringView> split(StringView text, char separator, bool skipEmpty) {
  return splitAt(text, skipEmpty, [&](size_t pos) { return text.find(separator, pos); });
}

std::vector<StringView> split(StringView text, StringView separators, bool skipEmpty) {
  return splitAt(text, skipEmpty, [&](size_t pos) { return text.findFirstOf(separators, pos); });
}

void appendDecimal(String& out, uint8 value) {
  if (value >= 100) out += char('0' + value / 100);
  // The test is on the value, not the digit, so inner zeros stay: 105 gives 1, then 10 % 10 = 0,
  // then 5.
  if (value >= 10) out += char('0' + value / 10 % 10);
  out += char('0' + value % 10);
}

}  // namespace Core
}  // namespace Malvor
