// FVariant: the tagged value of the filter parameters.
#pragma once

#include "foundation/funknown.h"

#include <type_traits>

namespace Malvor {

// Holds an integer, a float, an 8-bit or 16-bit string or an object. With
// the owner bit the variant owns the string (freed with HeapFree on the
// process heap) or holds one reference to the object. A copy always owns
// what it points to: strings are duplicated and objects shared with addRef.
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
  FVariant(const FVariant& other);
  FVariant& operator=(const FVariant& other);
  ~FVariant() { empty(); }

  // Frees an owned string or releases an owned object, then holds nothing.
  void empty();

  void setInt(int64 value);
  void setFloat(double value);
  void setString8(const char8* text, bool owner = false);
  void setString16(const char16* text, bool owner = false);
  void setObject(FUnknown* object, bool owner = false);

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
  bool operator==(const FVariant& other) const;
  bool operator!=(const FVariant& other) const { return !(*this == other); }

 private:
  void takeDeepCopyOf(const FVariant& other);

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
