// The object model: interface identifiers, the FUnknown base of every
// interface, the implementation template with its two counting policies, and
// the owning pointers IPtr and QueryPtr.
//
// Every object handed out by the library starts with one reference that
// belongs to the caller. queryInterface adds a reference on success; the
// release that brings the count to zero destroys the object.
#pragma once

#include "foundation/ftypes.h"

#include <objbase.h>

#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Malvor {

// The 16 bytes of an identifier in Windows GUID memory layout.
struct FUIDBytes {
  uint8 data[16];
};

namespace Detail {
constexpr uint8 hexDigit(char c) {
  return (c >= '0' && c <= '9')   ? uint8(c - '0')
         : (c >= 'a' && c <= 'f') ? uint8(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? uint8(c - 'A' + 10)
                                  : throw "not a hexadecimal digit";
}
constexpr uint8 hexByte(const char* s) { return uint8(hexDigit(s[0]) << 4 | hexDigit(s[1])); }
}  // namespace Detail

// Turns the registry form "{C3BF6EA2-3099-4752-9B6B-F9901EE33E9B}" into the
// GUID byte order: the first group little-endian 32-bit, the second and third
// little-endian 16-bit, the last eight bytes as written.
constexpr FUIDBytes fuidFromText(const char (&t)[39]) {
  // Offsets of each byte's two digits inside the text, in storage order.
  constexpr int at[16] = {7, 5, 3, 1, 12, 10, 17, 15, 20, 22, 25, 27, 29, 31, 33, 35};
  FUIDBytes b{};
  if (t[0] != '{' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-' || t[37] != '}')
    throw "malformed identifier text";
  for (int i = 0; i < 16; ++i) b.data[i] = Detail::hexByte(t + at[i]);
  return b;
}

inline bool fuidBytesEqual(const uint8* a, const uint8* b) {
  uint64 a0, a1, b0, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&b0, b, 8);
  std::memcpy(&b1, b + 8, 8);
  return a0 == b0 && a1 == b1;
}

// An interface or class identifier. Equal when all 16 bytes are equal.
class FUID {
 public:
  FUID() : data{} {}
  FUID(const FUIDBytes& b) { std::memcpy(data, b.data, 16); }
  FUID(const FUID& other) { std::memcpy(data, other.data, 16); }
  FUID& operator=(const FUID& other) {
    std::memcpy(data, other.data, 16);
    return *this;
  }
  virtual ~FUID() {}

  // Asks the system for a fresh GUID (CoCreateGuid: a host that calls this
  // links ole32). Returns false and keeps the old bytes when the system
  // cannot make one.
  bool generate() {
    GUID guid;
    if (CoCreateGuid(&guid) != S_OK) return false;
    static_assert(sizeof(guid) == sizeof(data), "a GUID is 16 bytes");
    std::memcpy(data, &guid, sizeof(data));
    return true;
  }

  bool operator==(const FUID& other) const { return fuidBytesEqual(data, other.data); }
  bool operator!=(const FUID& other) const { return !(*this == other); }
  bool operator==(const uint8* bytes) const { return fuidBytesEqual(data, bytes); }

  uint8 data[16];
};

// The 16 bytes of any identifier, whether held as an FUID or as plain bytes.
inline const uint8* fuidData(const FUID& id) { return id.data; }
inline const uint8* fuidData(const FUIDBytes& id) { return id.data; }

// Declares an interface's identifier from its registry text.
#define MALVOR_DECLARE_IID(text) static inline const ::Malvor::FUID iid{::Malvor::fuidFromText(text)}
// Declares an identifier held as a plain 16-byte constant.
#define MALVOR_DECLARE_IID_BYTES(text) static constexpr ::Malvor::FUIDBytes iid = ::Malvor::fuidFromText(text)

// The base of every interface. Slots: 0 queryInterface, 1 addRef, 2 release.
class FUnknown {
 public:
  // Stores a new reference to the requested interface in *obj and answers
  // S_OK; E_NOINTERFACE with *obj null when the object lacks it;
  // E_INVALIDARG when obj is null, and for a null iid (*obj then null).
  virtual ResultCode queryInterface(const uint8 iid[16], void** obj) = 0;
  // Returns the new reference count.
  virtual uint32 addRef() = 0;
  // Returns the new reference count; 0 means the object is gone.
  virtual uint32 release() = 0;

  MALVOR_DECLARE_IID("{00000000-0000-0000-C000-000000000046}");
};

// What every query checks first: true when both the identifier and the
// out-pointer are given. A null identifier clears *obj; either null means the
// query answers E_INVALIDARG.
inline bool queryArgumentsValid(const uint8* iid, void** obj) {
  if (!obj) return false;
  if (iid) return true;
  *obj = nullptr;
  return false;
}

// Interlocked add: adds delta to value and returns the new value.
inline int32 atomicAdd(int32& value, int32 delta) {
  static_assert(sizeof(LONG) == sizeof(int32), "LONG is 32 bits on Windows");
  const LONG old = InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(&value), LONG(delta));
  return int32(uint32(old) + uint32(delta));
}

// The owning interface pointer: holds at most one reference, released on
// destruction. Construction and assignment from a raw pointer adopt the
// caller's reference; use IPtr::share to take a reference of one's own.
template <class I>
class IPtr {
 public:
  IPtr() : ptr(nullptr) {}
  IPtr(I* adopted) : ptr(adopted) {}
  IPtr(const IPtr& other) : ptr(other.ptr) {
    if (ptr) ptr->addRef();
  }
  IPtr(IPtr&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
  template <class J, class = std::enable_if_t<std::is_convertible_v<J*, I*>>>
  IPtr(const IPtr<J>& other) : ptr(other.get()) {
    if (ptr) ptr->addRef();
  }
  ~IPtr() { reset(); }

  // A pointer that takes a reference of its own on p.
  static IPtr share(I* p) {
    if (p) p->addRef();
    return IPtr(p);
  }

  IPtr& operator=(const IPtr& other) {
    if (other.ptr) other.ptr->addRef();
    I* old = ptr;
    ptr = other.ptr;
    if (old) old->release();
    return *this;
  }
  IPtr& operator=(IPtr&& other) noexcept {
    if (this != &other) {
      I* old = ptr;
      ptr = other.ptr;
      other.ptr = nullptr;
      if (old) old->release();
    }
    return *this;
  }
  // Adopting assignment: the pointer already held changes nothing.
  I* operator=(I* adopted) {
    if (adopted != ptr) {
      I* old = ptr;
      ptr = adopted;
      if (old) old->release();
    }
    return ptr;
  }

  void reset() {
    if (ptr) {
      I* old = ptr;
      ptr = nullptr;
      old->release();
    }
  }
  // Gives the held reference to the caller; the pointer becomes null.
  I* detach() {
    I* p = ptr;
    ptr = nullptr;
    return p;
  }
  // Releases what is held and returns the slot for an out-parameter.
  I** outPtr() {
    reset();
    return &ptr;
  }

  I* get() const { return ptr; }
  operator I*() const { return ptr; }
  I* operator->() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }

 protected:
  I* ptr;
};

// An IPtr filled by querying another object for I. Null when the object is
// null or refuses the interface.
template <class I>
class QueryPtr : public IPtr<I> {
 public:
  QueryPtr(FUnknown* object) {
    if (!object) return;
    void* result = nullptr;
    if (object->queryInterface(fuidData(I::iid), &result) == S_OK) this->ptr = static_cast<I*>(result);
  }
  template <class J>
  QueryPtr(const IPtr<J>& other) : QueryPtr(static_cast<FUnknown*>(other.get())) {}
};

namespace FUnknownImpl {

template <class... I>
struct Directly {};
template <class... J>
struct Indirectly {};

// A marker base without behaviour.
struct HideIIDBase {};

namespace Detail {

// Atomic reference count; the final release runs onFinalRelease, stores -1000
// so that nested addRef/release pairs during destruction cannot destroy the
// object twice, and deletes it.
class RefCounted {
 public:
  virtual ~RefCounted() {}
  virtual void onFinalRelease() {}

  uint32 addRefObject() { return uint32(refCount.fetch_add(1) + 1); }
  uint32 releaseObject() {
    int32 old = refCount.fetch_sub(1);
    if (old != 1) return uint32(old - 1);
    onFinalRelease();
    refCount.store(-1000);
    delete this;
    return 0;
  }
  int32 referenceCount() const { return refCount.load(); }

 protected:
  RefCounted() : refCount(1) {}
  RefCounted(const RefCounted&) : refCount(1) {}
  RefCounted& operator=(const RefCounted&) { return *this; }

 private:
  std::atomic<int32> refCount;
};

// The count of an object that lives inside another one: never destroyed
// through its interfaces.
class NonDestroyable {
 public:
  virtual ~NonDestroyable() {}
  uint32 addRefObject() { return 1000; }
  uint32 releaseObject() { return 1000; }
};

// Ends the chain of query tests.
template <class P>
class QueryInterfaceEnd : public P {
 public:
  ResultCode queryInterface(const uint8*, void**) { return E_NOINTERFACE; }
};

template <class Self, class Target, class First, class... Rest>
FUnknown* partFor(Self* self) {
  if constexpr (std::is_base_of_v<Target, First>)
    return static_cast<Target*>(static_cast<First*>(self));
  else
    return partFor<Self, Target, Rest...>(self);
}

}  // namespace Detail

template <class Base, class D, class Ind = Indirectly<>>
class ImplementsImpl;

// Implements the three FUnknown operations for the interfaces I1..In (each an
// interface part of its own) and J1..Jm (bases of some Ii). Queries compare
// I1, FUnknown, I2..In, J1..Jm in that order and fall through to Base.
template <class Base, class I1, class... In, class... J>
class ImplementsImpl<Base, Directly<I1, In...>, Indirectly<J...>> : public Base, public I1, public In... {
 public:
  using Base::Base;

  ResultCode queryInterface(const uint8 iid[16], void** obj) override {
    if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
    FUnknown* part = findPart(iid);
    if (part) {
      part->addRef();
      *obj = part;
      return S_OK;
    }
    *obj = nullptr;
    return Base::queryInterface(iid, obj);
  }
  uint32 addRef() override { return this->addRefObject(); }
  uint32 release() override { return this->releaseObject(); }

  // The FUnknown of the object: its first interface part.
  FUnknown* unknown() { return static_cast<I1*>(this); }

 private:
  FUnknown* findPart(const uint8* iid) {
    if (fuidBytesEqual(iid, fuidData(I1::iid))) return static_cast<I1*>(this);
    if (fuidBytesEqual(iid, fuidData(FUnknown::iid))) return static_cast<I1*>(this);
    FUnknown* found = nullptr;
    ((found || !fuidBytesEqual(iid, fuidData(In::iid)) ? void() : void(found = static_cast<In*>(this))), ...);
    if (found) return found;
    ((found || !fuidBytesEqual(iid, fuidData(J::iid))
          ? void()
          : void(found = Detail::partFor<ImplementsImpl, J, I1, In...>(this))),
     ...);
    return found;
  }
};

}  // namespace FUnknownImpl

// The counting policies and chain end under their short names.
using FUnknownImpl::Directly;
using FUnknownImpl::Indirectly;
using RefCounted = FUnknownImpl::Detail::RefCounted;
using NonDestroyable = FUnknownImpl::Detail::NonDestroyable;
template <class P>
using QueryInterfaceEnd = FUnknownImpl::Detail::QueryInterfaceEnd<P>;

}  // namespace Malvor
