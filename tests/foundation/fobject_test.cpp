/*
 * Checks the FObject base class: identity queries, reference counting, class names, update
 * messages and objectCast. Probe adds a second interface to FObject, so one object is reached
 * through two base pointers that must share a single count. Foreign offers the same interface
 * without being an FObject, which the cast has to notice.
 */
#include "foundation/fobject.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

using namespace Malvor;

namespace {

class IProbe : public FUnknown {
 public:
  virtual int probe() = 0;
  MALVOR_DECLARE_IID("{6A1B3C5D-7E8F-4011-8233-445566778899}");
};

// Written by the Probe destructor, since the object cannot be asked once it is gone.
int32 countSeenByDestructor = 0;
int finishedUpdates = 0;

class Probe : public FObject, public IProbe {
 public:
  MALVOR_FOBJECT_CLASS("Probe")
  ResultCode queryInterface(const uint8 iid[16], void** obj) override {
    // The own interface is answered here and everything else by the base class. The reference is
    // taken before the pointer is handed out, and the cast matters because the IProbe part lies at
    // another address than the FObject part.
    if (obj && fuidBytesEqual(iid, fuidData(IProbe::iid))) {
      addRef();
      *obj = static_cast<IProbe*>(this);
      return S_OK;
    }
    return FObject::queryInterface(iid, obj);
  }
  MALVOR_FOBJECT_REFCOUNT
  int probe() override { return 7; }
  // Adds up the messages, so a test sees both that they arrived and which values they had.
  void finishUpdate(int32 message) override { finishedUpdates += message; }
  ~Probe() override {
    // Read before the pair below changes the count. That pair takes and drops a reference during
    // destruction, which must not start a second deletion.
    countSeenByDestructor = referenceCount();
    addRef();
    release();
  }
};

class Other : public FObject {
 public:
  MALVOR_FOBJECT_CLASS("Other")
};

// Counted like any interface object, but not an FObject.
class Foreign : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IProbe>> {
 public:
  int probe() override { return 1; }
};

TEST(FObject, ClassIdIsMadeAtLoad) {
  FUID zero;
  EXPECT_NE(FObject::classId, zero);
}

TEST(FObject, AnswersItsThreeIdentifiers) {
  IPtr<FObject> o(new FObject());
  const uint8* ids[] = {fuidData(FUnknown::iid), fuidData(IDependent::iid), FObject::classId.data};
  for (const uint8* iid : ids) {
    void* found = nullptr;
    EXPECT_EQ(o->queryInterface(iid, &found), S_OK);
    EXPECT_EQ(found, o.get());
    EXPECT_EQ(o->referenceCount(), 2);
    // Each successful query added a reference, which has to be given back before the next round.
    o->release();
  }
  // Starts from a non-null value to show that a failed query overwrites it with null.
  void* found = reinterpret_cast<void*>(1);
  EXPECT_EQ(o->queryInterface(fuidData(IProbe::iid), &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(o->queryInterface(FObject::classId.data, nullptr), E_INVALIDARG);
  found = reinterpret_cast<void*>(1);
  EXPECT_EQ(o->queryInterface(nullptr, &found), E_INVALIDARG);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(o->referenceCount(), 1);
}

TEST(FObject, CountsThroughSlots) {
  FObject* o = new FObject();
  // Slots 1 and 2 of the virtual table are addRef and release, the order COM callers rely on. The
  // last call destroys the object.
  EXPECT_EQ(TestSupport::callSlot<uint32>(o, 1), 2u);
  EXPECT_EQ(TestSupport::callSlot<uint32>(o, 2), 1u);
  EXPECT_EQ(TestSupport::callSlot<uint32>(o, 2), 0u);
}

TEST(FObject, FinalReleaseMarksTheCountBeforeDestruction) {
  Probe* p = new Probe();
  // Counting through the second base must reach the same count as counting through the object.
  IProbe* part = p;
  EXPECT_EQ(part->addRef(), 2u);
  EXPECT_EQ(part->release(), 1u);
  countSeenByDestructor = 0;
  EXPECT_EQ(part->release(), 0u);
  // The final release sets the count to -1000 before deleting, so the destructor's addRef and
  // release go to -999 and back and never reach 0 again.
  EXPECT_EQ(countSeenByDestructor, -1000);
}

TEST(FObject, DerivedClassAnswersItsOwnInterfaceFirst) {
  IPtr<Probe> p(new Probe());
  QueryPtr<IProbe> probe(static_cast<FObject*>(p.get()));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->probe(), 7);
  void* found = nullptr;
  // Asking the IProbe part for the class id leads back to the FObject part at its own address.
  EXPECT_EQ(probe->queryInterface(FObject::classId.data, &found), S_OK);
  EXPECT_EQ(found, static_cast<FObject*>(p.get()));
  static_cast<FObject*>(found)->release();
  probe.reset();
  EXPECT_EQ(p->referenceCount(), 1);
}

TEST(FObject, ClassNames) {
  IPtr<FObject> plain(new FObject());
  IPtr<Probe> derived(new Probe());
  EXPECT_STREQ(plain->className(), "FObject");
  EXPECT_STREQ(derived->className(), "Probe");
  EXPECT_TRUE(plain->isClass("FObject"));
  EXPECT_TRUE(plain->isOfType("FObject", false));
  EXPECT_FALSE(derived->isClass("FObject"));
  // With true the base classes are searched as well; with false only the object's own class name
  // counts.
  EXPECT_TRUE(derived->isOfType("FObject", true));
  EXPECT_TRUE(derived->isClass("Probe"));
  EXPECT_FALSE(derived->isClass("probe"));
  EXPECT_FALSE(derived->isOfType("Probe ", true));
  EXPECT_FALSE(derived->isOfType(nullptr, true));
  EXPECT_FALSE(plain->isOfType(nullptr, false));
}

TEST(FObject, UpdatesGoToFinishUpdate) {
  IPtr<Probe> p(new Probe());
  finishedUpdates = 0;
  p->notifyChanged(2);
  p->postUpdate(3);
  // Both calls end in finishUpdate() of the object itself: 2 + 3.
  EXPECT_EQ(finishedUpdates, 5);
  // Dependents and notify() have no effect here: neither the sum nor the reference count changes.
  p->attachDependent(nullptr);
  p->detachDependent(nullptr);
  p->notify(nullptr, 1);
  EXPECT_EQ(finishedUpdates, 5);
  EXPECT_EQ(p->referenceCount(), 1);
}

TEST(FObject, SameInstanceIsTheSameAddress) {
  IPtr<FObject> a(new FObject()), b(new FObject());
  EXPECT_TRUE(a->isSameInstance(a.get()));
  EXPECT_FALSE(a->isSameInstance(b.get()));
  EXPECT_FALSE(a->isSameInstance(nullptr));
}

TEST(FObject, ObjectCastRecognisesOwnClassOnly) {
  IPtr<Probe> p(new Probe());
  IPtr<Other> other(new Other());
  IPtr<Foreign> foreign(new Foreign());
  IProbe* part = p.get();
  EXPECT_EQ(objectCast<Probe>(part), p.get());
  EXPECT_EQ(objectCast<FObject>(part), static_cast<FObject*>(p.get()));
  EXPECT_EQ(objectCast<Probe>(static_cast<FObject*>(other.get())), nullptr);
  // Foreign does answer IProbe but not the FObject class id, so the cast gives null instead of a
  // wrong pointer.
  EXPECT_EQ(objectCast<Probe>(static_cast<IProbe*>(foreign.get())), nullptr);
  EXPECT_EQ(objectCast<Probe>(nullptr), nullptr);
  // objectCast returns a borrowed pointer: any reference taken while asking has been given back.
  EXPECT_EQ(p->referenceCount(), 1);
  EXPECT_EQ(other->referenceCount(), 1);
  EXPECT_EQ(foreign->referenceCount(), 1);
}

}  // namespace
