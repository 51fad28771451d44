/*
 * Builds an ordered list of directories, probes each for the plug-in file and hands the first hit
 * to the module loader as a full path. Directories that could not be determined travel as empty
 * strings and are dropped before the probe. The list is rebuilt on each search, so no state is
 * kept between calls.
 */
#include "graphics/filters/plugin_search.h"

#include "foundation/ftypes.h"

namespace Malvor {
namespace Graphics {

namespace {

// A module's file name, grown until it fits; empty on failure.
std::wstring moduleFileName(HMODULE module) {
  // GetModuleFileNameW returns the full buffer size when it truncates, so only n below the size is
  // a complete name. The buffer doubles from 260 and gives up after the try at 33280.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, name.data(), DWORD(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
}

std::wstring directoryOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

template <class Get>
std::wstring systemPath(Get get) {
  // On success n excludes the terminator, so at most 260; a larger n is the size needed, with
  // nothing usable in the buffer.
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = get(buffer, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::vector<std::wstring> filterPluginDirectories() {
  std::vector<std::wstring> dirs;
  HMODULE self = nullptr;
  // This function's own address identifies the module holding this code. The reference count stays
  // unchanged, so the handle needs no release.
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&filterPluginDirectories), &self))
    dirs.push_back(directoryOf(moduleFileName(self)));
  dirs.push_back(directoryOf(moduleFileName(nullptr)));
  dirs.push_back(systemPath(GetSystemDirectoryW));
  dirs.push_back(systemPath(GetWindowsDirectoryW));
  std::vector<std::wstring> found;
  // An empty entry would turn into "\name", the root of the current drive.
  for (const std::wstring& d : dirs)
    if (!d.empty()) found.push_back(d);
  return found;
}

std::wstring findFilterPlugin(const std::wstring& fileName) {
  for (const std::wstring& dir : filterPluginDirectories()) {
    const std::wstring path = dir + L"\\" + fileName;
    // The first hit ends the search, even if that file later fails to load.
    if (isFile(path)) return path;
  }
  return {};
}

bool loadFilterPlugin(FDynLibrary& module, const std::wstring& fileName) {
  const std::wstring path = findFilterPlugin(fileName);
  if (!path.empty())
    return module.load(path.c_str(), false,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // The host's DLL directories cannot be listed: the loader searches them
  // itself. The application and system directories it also searches were
  // looked at above and hold no such file.
  return module.load(fileName.c_str(), false, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace Graphics
}  // namespace Malvor
