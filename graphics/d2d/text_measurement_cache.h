// The keys and values of a font face's cache of measured texts.
#pragma once

#include "foundation/lru_map.h"
#include "graphics/interfaces/geometry.h"

#include <cstring>
#include <cwchar>

namespace Malvor {
namespace Graphics {

// A measured text. A key made by copyOf owns a copy of the text; a key made
// by viewOf only looks at the caller's text and serves lookups.
class TextKey {
 public:
  static TextKey* copyOf(const char16* text) {
    TextKey* key = new (std::nothrow) TextKey();
    if (!key) return nullptr;
    uint32 n = lengthOf(text);
    char16* copy = new (std::nothrow) char16[n + 1];
    if (!copy) {
      delete key;
      return nullptr;
    }
    if (n) std::memcpy(copy, text, n * sizeof(char16));
    copy[n] = 0;
    key->units = copy;
    key->unitCount = n;
    key->owned = true;
    key->hashValue = hashOf(copy, n);
    return key;
  }
  static TextKey viewOf(const char16* text) {
    TextKey key;
    key.units = text ? text : L"";
    key.unitCount = lengthOf(text);
    key.hashValue = hashOf(key.units, key.unitCount);
    return key;
  }
  ~TextKey() {
    if (owned) delete[] units;
  }
  TextKey(const TextKey&) = delete;
  TextKey& operator=(const TextKey&) = delete;
  TextKey(TextKey&& other) noexcept
      : units(other.units), unitCount(other.unitCount), hashValue(other.hashValue), owned(other.owned) {
    other.owned = false;
  }

  uint32 hash() const { return hashValue; }
  bool operator==(const TextKey& other) const {
    return unitCount == other.unitCount && std::memcmp(units, other.units, unitCount * sizeof(char16)) == 0;
  }

 private:
  TextKey() = default;
  static uint32 lengthOf(const char16* text) { return text ? uint32(std::wcslen(text)) : 0; }
  // FNV-1a over the UTF-16 code units.
  static uint32 hashOf(const char16* text, uint32 n) {
    uint32 h = 2166136261u;
    for (uint32 i = 0; i < n; ++i) {
      h ^= uint16(text[i]);
      h *= 16777619u;
    }
    return h;
  }

  const char16* units = nullptr;
  uint32 unitCount = 0;
  uint32 hashValue = 0;
  bool owned = false;
};

// A measured extent.
struct TextData {
  Geometry::VRect<double> extent;
};

using TextMeasurementCache =
    Structures::LRUMap<TextKey, TextData, Core::TReferenceDelete<TextKey>, Core::TReferenceDelete<TextData>>;

}  // namespace Graphics
}  // namespace Malvor
