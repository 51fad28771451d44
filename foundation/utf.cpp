/*
 * Converts text in two passes of the Windows converter: the first asks for the length, the second
 * fills a string of that length. An error in either pass gives an empty string.
 */
#include "foundation/utf.h"

#include <climits>

namespace Malvor {
namespace Core {

std::wstring utf8ToUtf16(StringView text) {
  // The converter takes an int length and refuses zero, so both cases end here before the cast.
  if (text.empty() || text.size() > size_t(INT_MAX)) return {};
  const int inputSize = int(text.size());
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here instead of being replaced.
  int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inputSize, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring result(size_t(needed), L'\0');
  int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inputSize, result.data(), needed);
  if (written <= 0) return {};
  result.resize(size_t(written));
  return result;
}

String utf16ToUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > size_t(INT_MAX)) return {};
  const int inputSize = int(text.size());
  int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), inputSize, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  String result(size_t(needed), '\0');
  int written = WideCharToMultiByte(CP_UTF8, 0, text.data(), inputSize, result.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  result.resize(size_t(written));
  return result;
}

String utf16ToUtf8(const char16* text) {
  if (!text) return {};
  return utf16ToUtf8(std::wstring_view(text));
}

}  // namespace Core
}  // namespace Malvor
