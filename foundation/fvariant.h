// FVariant: the tagged value of the filter parameters.
#pragma once

#include "foundation/funknown.h"

#include <cstring>
#include <cwchar>
#include <type_traits>

namespace Malvor {

// Holds an integer, a float, an 8-bit or 16-bit string or an object. With
// the owner bit the variant owns the string (freed with HeapFree on the
// process heap) or holds one reference to the object. A copy always owns
// what it points to: strings are duplicated and objects shared with addRef.
//
// Everything is defined here: a host and the library each compile their own
// copy, and both agree on the layout (a 16-bit type word, then 8 payload
// bytes) and on the process heap for owned strings, so a variant may be
// filled on one side and emptied on the other.
class FVariant {
 public:
  enum Type : uint16 {
    kEmpty = 0,
    kInteger = 1,
    kFloat = 2,
    kString8 = 4,
    kObject = 8,
    kOwner = 16,
    kString16 = 32,
  };

  FVariant() : type(kEmpty), payload{} {}
  template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
  FVariant(I value) : FVariant() {
    setInt(int64(value));
  }
  FVariant(double value) : FVariant() { setFloat(value); }
  // With owner the variant takes over text (a HeapAlloc block of the process
  // heap) and frees it; without it the caller keeps text alive.
  FVariant(const char8* text, bool owner = false) : FVariant() { setString8(text, owner); }
  FVariant(const char16* text, bool owner = false) : FVariant() { setString16(text, owner); }
  // With owner the variant takes over the caller's reference to object.
  FVariant(FUnknown* object, bool owner = false) : FVariant() { setObject(object, owner); }
  FVariant(const FVariant& other) : FVariant() { takeDeepCopyOf(other); }
  FVariant& operator=(const FVariant& other) {
    if (this == &other) return *this;
    // Copy first: other may point at what this variant owns.
    FVariant copy(other);
    empty();
    type = copy.type;
    payload = copy.payload;
    copy.type = kEmpty;
    copy.payload = {};
    return *this;
  }
  ~FVariant() { empty(); }

  // Frees an owned string or releases an owned object, then holds nothing.
  void empty() {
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

  void setInt(int64 value) {
    empty();
    type = kInteger;
    payload.integer = value;
  }
  void setFloat(double value) {
    empty();
    type = kFloat;
    payload.number = value;
  }
  void setString8(const char8* text, bool owner = false) {
    empty();
    type = uint16(kString8 | (owner ? kOwner : 0));
    payload.string8 = const_cast<char8*>(text);
  }
  void setString16(const char16* text, bool owner = false) {
    empty();
    type = uint16(kString16 | (owner ? kOwner : 0));
    payload.string16 = const_cast<char16*>(text);
  }
  void setObject(FUnknown* object, bool owner = false) {
    empty();
    type = uint16(kObject | (owner ? kOwner : 0));
    payload.object = object;
  }

  uint16 getType() const { return type; }
  bool isOwner() const { return (type & kOwner) != 0; }
  int64 getInt() const { return (type & kInteger) ? payload.integer : 0; }
  double getFloat() const { return (type & kFloat) ? payload.number : 0.0; }
  const char8* getString8() const { return (type & kString8) ? payload.string8 : nullptr; }
  const char16* getString16() const { return (type & kString16) ? payload.string16 : nullptr; }
  // Borrowed.
  FUnknown* getObject() const { return (type & kObject) ? payload.object : nullptr; }

  // The same type word (owner bit included) and the same eight payload
  // bytes: strings are equal only when they are the same pointer.
  bool operator==(const FVariant& other) const {
    return type == other.type && std::memcmp(&payload, &other.payload, sizeof(payload)) == 0;
  }
  bool operator!=(const FVariant& other) const { return !(*this == other); }

 private:
  template <class C>
  static C* duplicate(const C* text, size_t length) {
    C* copy = static_cast<C*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(C)));
    if (copy) std::memcpy(copy, text, (length + 1) * sizeof(C));
    return copy;
  }

  void takeDeepCopyOf(const FVariant& other) {
    type = other.type;
    payload = other.payload;
    if ((type & kString8) && payload.string8) {
      payload.string8 = duplicate(other.payload.string8, std::strlen(other.payload.string8));
    } else if ((type & kString16) && payload.string16) {
      payload.string16 = duplicate(other.payload.string16, std::wcslen(other.payload.string16));
    } else if ((type & kObject) && payload.object) {
      payload.object->addRef();
    } else {
      return;
    }
    // Also when a string could not be duplicated: the copy then owns a null
    // string, which empty() skips.
    type |= kOwner;
  }

  uint16 type;
  union Payload {
    int64 integer;
    double number;
    char8* string8;
    char16* string16;
    FUnknown* object;
  } payload;
};

}  // namespace Malvor
