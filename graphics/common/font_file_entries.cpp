/*
 * Filters a host's font entries by extension before asking for a path, so getPath runs only for an
 * entry whose information names a TrueType or OpenType file.
 */
#include "graphics/common/font_file_entries.h"

#include <cstring>

namespace Malvor {
namespace Graphics {

bool isFontFileExtension(const char8* extension) {
  if (!extension) return false;
  char8 lower[4] = {};
  for (int i = 0; i < 4; ++i) {
    char8 c = extension[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? char8(c - 'A' + 'a') : c;
    // Stopping at the terminator keeps shorter text from being read past its end; "ttfx" fills all
    // four places and so fails the test below.
    if (!c) break;
  }
  return lower[3] == 0 && (std::memcmp(lower, "ttf", 3) == 0 || std::memcmp(lower, "otf", 3) == 0);
}

bool readFontFilePath(IFontFileEntry& entry, char16 (&path)[IFontFileEntry::kPathCapacity]) {
  FontFileInfo info;
  std::memset(&info, 0, sizeof(info));
  if (entry.getFileInfo(&info) != 0) return false;
  // The host fills the record: its text is terminated here, whatever it wrote.
  info.extension[sizeof(info.extension) - 1] = 0;
  if (!isFontFileExtension(info.extension)) return false;
  std::memset(path, 0, sizeof(path));
  return entry.getPath(path) == 0;
}

}  // namespace Graphics
}  // namespace Malvor
