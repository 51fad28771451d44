/*
 * Turns source-tree paths into paths beside the executable and reads files there in binary. An
 * empty string carries failure from one step to the next.
 */
#include "tests/support/source_data.h"

#include <windows.h>

#include <cstdio>

namespace Malvor {
namespace TestSupport {

namespace {
// The folder of the running program, with a trailing separator.
std::wstring programFolder() {
  wchar_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
  // A length of MAX_PATH means that the name was cut off, so it counts as failure too.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring folder(name, length);
  const size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}
}  // namespace

std::wstring dataFilePath(const std::string& path) {
  std::wstring full = programFolder();
  if (full.empty()) return full;
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (char c : path) full += c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c));
  return full;
}

std::string readDataFile(const std::string& path) {
  const std::wstring full = dataFilePath(path);
  if (full.empty()) return std::string();
  std::FILE* file = _wfopen(full.c_str(), L"rb");
  if (!file) return std::string();
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  std::fclose(file);
  return text;
}

}  // namespace TestSupport
}  // namespace Malvor
