// Reading a host's font-file entries, shared by every back end that adds
// private fonts from a host's list.
#pragma once

#include "graphics/interfaces/font.h"

namespace Malvor {
namespace Graphics {

// Whether the extension (no dot, terminated) names a TrueType or OpenType
// file: "ttf" or "otf" in any case. False for null.
bool isFontFileExtension(const char8* extension);

// Reads the entry's file information and, when its extension names a font
// file, its path into `path`. False when the entry fails either call or names
// another kind of file. The host fills `path`: a path that filled the whole
// buffer has no terminator, which the caller must judge.
bool readFontFilePath(IFontFileEntry& entry, char16 (&path)[IFontFileEntry::kPathCapacity]);

}  // namespace Graphics
}  // namespace Malvor
