/*
 * Manages a tagged value whose type word says both which payload member is live and, through the
 * owner bit, whether emptying must free or release it. The setters empty the variant before
 * storing, while copies duplicate strings or add an object reference and then set the owner bit.
 */
#include "foundation/fvariant.h"

#include <cstring>
#include <cwchar>

namespace Malvor {

namespace {
template <class C>
C* duplicate(const C* text, size_t length) {
  // The extra element holds the terminator, which the copy below takes along with the text.
  C* copy = static_cast<C*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(C)));
  if (copy) std::memcpy(copy, text, (length + 1) * sizeof(C));
  return copy;
}
}  // namespace

FVariant::FVariant(const FVariant& other) : FVariant() { takeDeepCopyOf(other); }

FVariant& FVariant::operator=(const FVariant& other) {
  if (this == &other) return *this;
  // Copy first: other may point at what this variant owns.
  FVariant copy(other);
  empty();
  // Ownership moves over without another duplication; clearing copy afterwards keeps its
  // destructor from freeing the same block.
  type = copy.type;
  payload = copy.payload;
  copy.type = kEmpty;
  copy.payload = {};
  return *this;
}

// Overwrites type and payload without releasing them, so it must run on a variant that owns
// nothing.
void FVariant::takeDeepCopyOf(const FVariant& other) {
  type = other.type;
  payload = other.payload;
  if ((type & kString8) && payload.string8) {
    payload.string8 = duplicate(other.payload.string8, std::strlen(other.payload.string8));
  } else if ((type & kString16) && payload.string16) {
    payload.string16 = duplicate(other.payload.string16, std::wcslen(other.payload.string16));
  } else if ((type & kObject) && payload.object) {
    payload.object->addRef();
  } else {
    // Numbers and null pointers need no duplication and keep the type word exactly as copied.
    return;
  }
  // Also when a string could not be duplicated: the copy then owns a null
  // string, which empty() skips.
  type |= kOwner;
}

void FVariant::empty() {
  if (type & kOwner) {
    if ((type & kString8) && payload.string8)
      HeapFree(GetProcessHeap(), 0, payload.string8);
    else if ((type & kString16) && payload.string16)
      HeapFree(GetProcessHeap(), 0, payload.string16);
    else if ((type & kObject) && payload.object)
      payload.object->release();
  }
  type = kEmpty;
  payload = {};
}

void FVariant::setInt(int64 value) {
  empty();
  type = kInteger;
  payload.integer = value;
}

void FVariant::setFloat(double value) {
  empty();
  type = kFloat;
  payload.number = value;
}

// The text must not be a string this variant already owns, because empty() frees that before the
// pointer is stored.
void FVariant::setString8(const char8* text, bool owner) {
  empty();
  type = uint16(kString8 | (owner ? kOwner : 0));
  payload.string8 = const_cast<char8*>(text);
}

void FVariant::setString16(const char16* text, bool owner) {
  empty();
  type = uint16(kString16 | (owner ? kOwner : 0));
  payload.string16 = const_cast<char16*>(text);
}

void FVariant::setObject(FUnknown* object, bool owner) {
  empty();
  type = uint16(kObject | (owner ? kOwner : 0));
  payload.object = object;
}

bool FVariant::operator==(const FVariant& other) const {
  // An owned 8-bit string (type 4 | 16 = 20) differs from a borrowed one (4) even at the same
  // address. Floats compare by bits, so 0.0 and -0.0 differ.
  return type == other.type && std::memcmp(&payload, &other.payload, sizeof(payload)) == 0;
}

}  // namespace Malvor
