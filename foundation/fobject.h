// FObject: the counted dynamic base of the library's classes that are not
// built on FUnknownImpl::ImplementsImpl. Its class name lets code recognise
// its own objects behind an FUnknown pointer (objectCast).
#pragma once

#include "foundation/funknown.h"

#include <cstring>

namespace Malvor {

// FUnknown plus a change notification that nothing in the library sends.
class IDependent : public FUnknown {
 public:
  virtual void notify(FUnknown* changed, int32 message) = 0;

  MALVOR_DECLARE_IID("{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}");
};

// A derived class adds its interfaces after the FObject part, answers them
// in its own queryInterface before deferring to FObject's, forwards addRef
// and release of every part to FObject's, and names itself with
// MALVOR_FOBJECT_CLASS.
class FObject : public IDependent {
 public:
  FObject() : refCount(1) {}
  FObject(const FObject&) : refCount(1) {}
  FObject& operator=(const FObject&) { return *this; }

  // Answers FUnknown, IDependent and FObject::classId with this object;
  // E_NOINTERFACE (and a null *obj) otherwise; E_INVALIDARG for a null obj.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  uint32 addRef() override;
  // The release that reaches zero stores -1000 in the count and deletes the
  // object.
  uint32 release() override;
  void notify(FUnknown* changed, int32 message) override {}

  virtual ~FObject() {}

  virtual bool isClass(const char* name) const { return isOfType(name, false); }
  virtual const char* className() const { return kClassName; }
  // True for this class's own name and, with askBaseClass, for "FObject".
  // Intermediate base classes are not consulted.
  virtual bool isOfType(const char* name, bool askBaseClass) const { return matchesClass(name, kClassName, askBaseClass); }
  virtual void attachDependent(IDependent* dependent) {}
  virtual void detachDependent(IDependent* dependent) {}
  virtual void notifyChanged(int32 message) { finishUpdate(message); }
  virtual void postUpdate(int32 message) { finishUpdate(message); }
  virtual void finishUpdate(int32 message) {}
  // True when other is this object's own address.
  virtual bool isSameInstance(FUnknown* other) const {
    return static_cast<const void*>(other) == static_cast<const void*>(this);
  }

  int32 referenceCount() const { return refCount; }

  static constexpr const char* kClassName = "FObject";
  // Made afresh at every load of the library; all zero if the system could
  // not make one.
  static FUID classId;

 protected:
  // The end of a derived class's queryInterface: hands out `part`, the
  // derived interface that matched iid, with a reference; FObject's own
  // answer when none matched (null part).
  ResultCode answerPart(FUnknown* part, const uint8 iid[16], void** obj);

  static bool matchesClass(const char* name, const char* own, bool askBaseClass) {
    if (!name) return false;
    if (std::strcmp(name, own) == 0) return true;
    return askBaseClass && std::strcmp(name, kClassName) == 0;
  }

 private:
  int32 refCount;
};

// Declares a derived class's name for className, isOfType and objectCast.
#define MALVOR_FOBJECT_CLASS(name)                                                          \
  static constexpr const char* kClassName = name;                                           \
  const char* className() const override { return kClassName; }                             \
  bool isOfType(const char* other, bool askBaseClass) const override {                      \
    return matchesClass(other, kClassName, askBaseClass);                                   \
  }

// Forwards the counting of an extra interface part to FObject's.
#define MALVOR_FOBJECT_REFCOUNT                                  \
  ::Malvor::uint32 addRef() override { return FObject::addRef(); } \
  ::Malvor::uint32 release() override { return FObject::release(); }

// The object behind unknown when it is an FObject of this load whose class
// is T (by name); null otherwise. Borrowed: no reference is added.
template <class T>
T* objectCast(FUnknown* unknown) {
  if (!unknown) return nullptr;
  void* found = nullptr;
  if (unknown->queryInterface(FObject::classId.data, &found) != S_OK || !found) return nullptr;
  FObject* object = static_cast<FObject*>(found);
  if (object->release() == 0) return nullptr;
  if (!object->isOfType(T::kClassName, true)) return nullptr;
  return static_cast<T*>(object);
}

}  // namespace Malvor
