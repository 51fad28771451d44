/*
 * Tests the COM-style object model: identifiers, interface queries, reference counting and smart
 * pointers. Sample implements two interface branches over one shared count, Outer stacks another
 * interface on top of it, and Embedded uses the variant whose lifetime is not counted. Queries are
 * compared with explicit static_casts, because each branch has its own vtable pointer and
 * therefore its own address. Counts and destructor calls are then checked to show that each object
 * goes exactly once.
 */
#include "foundation/funknown.h"
#include "foundation/ireference.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

using namespace Malvor;

namespace {

class IFirst : public FUnknown {
 public:
  virtual int first() = 0;
  MALVOR_DECLARE_IID("{11111111-2222-3333-4444-555555555555}");
};
class ISecond : public FUnknown {
 public:
  virtual int second() = 0;
  MALVOR_DECLARE_IID_BYTES("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
};
class IDerived : public ISecond {
 public:
  virtual int derived() = 0;
  MALVOR_DECLARE_IID("{01020304-0506-0708-090A-0B0C0D0E0F10}");
};
class IOther : public FUnknown {
 public:
  MALVOR_DECLARE_IID("{99999999-9999-9999-9999-999999999999}");
};

// Sample and Counted both add to this, so a test that reads it sets it to zero first.
int destroyed = 0;

// ISecond is not a base of its own but the base of IDerived. It is listed as indirect so that a
// query for it is answered with the IDerived part.
class Sample : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFirst, IDerived>,
                                                   Indirectly<ISecond>> {
 public:
  int first() override { return 1; }
  int second() override { return 2; }
  int derived() override { return 3; }
  ~Sample() override {
    // A nested addRef/release pair during destruction must not destroy again.
    countSeen = referenceCount();
    addRef();
    release();
    ++destroyed;
  }
  void onFinalRelease() override { finalReleaseCalls++; }
  // Static, so the value can still be read after the object has been deleted.
  static inline int countSeen = 0;
  static inline int finalReleaseCalls = 0;
};

class Outer : public FUnknownImpl::ImplementsImpl<Sample, Directly<IOther>> {};

class Embedded : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IFirst>> {
 public:
  int first() override { return 7; }
};

}  // namespace

TEST(FUID, TextIsStoredInGuidByteOrder) {
  FUID id{fuidFromText("{C3BF6EA2-3099-4752-9B6B-F9901EE33E9B}")};
  // The first three groups of the text are stored little-endian, C3BF6EA2 as A2 6E BF C3; the last
  // eight bytes keep the order of the text.
  const uint8 expected[16] = {0xA2, 0x6E, 0xBF, 0xC3, 0x99, 0x30, 0x52, 0x47,
                              0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B};
  EXPECT_EQ(0, std::memcmp(id.data, expected, 16));
  EXPECT_TRUE(id == expected);
  FUID zero;
  for (uint8 b : zero.data) EXPECT_EQ(0, b);
  EXPECT_NE(zero, id);
}

TEST(FUID, GenerateMakesDistinctIdentifiers) {
  FUID a, b;
  ASSERT_TRUE(a.generate());
  ASSERT_TRUE(b.generate());
  EXPECT_NE(a, b);
  EXPECT_NE(a, FUID());
}

TEST(ObjectModel, QueryOrderAndParts) {
  auto* s = new Sample;
  void* obj = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_INVALIDARG, s->queryInterface(fuidData(IFirst::iid), nullptr));
  EXPECT_EQ(1, s->referenceCount());
  // The output is cleared even when the identifier itself is null.
  EXPECT_EQ(E_INVALIDARG, s->queryInterface(nullptr, &obj));
  EXPECT_EQ(nullptr, obj);
  EXPECT_EQ(1, s->referenceCount());

  ASSERT_EQ(S_OK, s->queryInterface(fuidData(FUnknown::iid), &obj));
  // FUnknown is reachable through both IFirst and IDerived, so a plain cast would be ambiguous.
  // The first direct interface supplies the answer, which keeps object identity stable across
  // queries.
  EXPECT_EQ(static_cast<FUnknown*>(static_cast<IFirst*>(s)), obj);
  void* first = nullptr;
  ASSERT_EQ(S_OK, s->queryInterface(fuidData(IFirst::iid), &first));
  EXPECT_EQ(obj, first);
  void* second = nullptr;
  ASSERT_EQ(S_OK, s->queryInterface(fuidData(ISecond::iid), &second));
  EXPECT_EQ(static_cast<ISecond*>(static_cast<IDerived*>(s)), second);
  EXPECT_EQ(2, static_cast<ISecond*>(second)->second());
  // One creation reference plus three successful queries; the two invalid calls added nothing.
  EXPECT_EQ(4, s->referenceCount());

  obj = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOINTERFACE, s->queryInterface(fuidData(IOther::iid), &obj));
  EXPECT_EQ(nullptr, obj);
  EXPECT_EQ(4, s->referenceCount());
  for (int i = 0; i < 3; ++i) s->release();
  s->release();
}

TEST(ObjectModel, FinalReleaseMarksAndDestroysOnce) {
  destroyed = 0;
  Sample::finalReleaseCalls = 0;
  auto* s = new Sample;
  EXPECT_EQ(2u, s->addRef());
  EXPECT_EQ(1u, s->release());
  EXPECT_EQ(0u, s->release());
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(1, Sample::finalReleaseCalls);
  // The count is set to -1000 before the destructor runs. The nested pair there moves it to -999
  // and back, so it does not pass through zero and start a second deletion.
  EXPECT_EQ(-1000, Sample::countSeen);
}

TEST(ObjectModel, DerivedImplementationFallsThroughToBase) {
  destroyed = 0;
  auto* o = new Outer;
  void* p = nullptr;
  ASSERT_EQ(S_OK, o->queryInterface(fuidData(IOther::iid), &p));
  EXPECT_EQ(static_cast<IOther*>(o), p);
  ASSERT_EQ(S_OK, o->queryInterface(fuidData(IDerived::iid), &p));
  // IOther is the only interface Outer adds, so this query is passed on to Sample's own list.
  EXPECT_EQ(3, static_cast<IDerived*>(p)->derived());
  // FUnknown of the outer object is its own first direct part.
  ASSERT_EQ(S_OK, o->queryInterface(fuidData(FUnknown::iid), &p));
  EXPECT_EQ(static_cast<FUnknown*>(static_cast<IOther*>(o)), p);
  EXPECT_EQ(4, o->referenceCount());
  for (int i = 0; i < 4; ++i) o->release();
  EXPECT_EQ(1, destroyed);
}

TEST(ObjectModel, NonDestroyableAlwaysAnswers1000) {
  // The object lives on the stack, so release must not delete it. The fixed answer 1000 carries no
  // information about the number of holders.
  Embedded e;
  EXPECT_EQ(1000u, e.addRef());
  EXPECT_EQ(1000u, e.release());
  EXPECT_EQ(1000u, e.release());
  EXPECT_EQ(7, e.first());
}

TEST(ObjectModel, SlotsThroughTheTable) {
  auto* s = new Sample;
  IFirst* first = s;
  EXPECT_EQ(2u, TestSupport::callSlot<uint32>(first, 1));
  // The first method after the three of FUnknown sits in slot 3. In the table of IDerived, slot 3
  // is therefore second from its base and slot 4 is derived.
  EXPECT_EQ(1, TestSupport::callSlot<int>(first, 3));
  IDerived* derived = s;
  EXPECT_EQ(2, TestSupport::callSlot<int>(derived, 3));
  EXPECT_EQ(3, TestSupport::callSlot<int>(derived, 4));
  // The reference was added through the IFirst table and is dropped through the IDerived one: both
  // tables work on the same count.
  EXPECT_EQ(1u, TestSupport::callSlot<uint32>(derived, 2));
  EXPECT_EQ(0u, TestSupport::callSlot<uint32>(first, 2));
}

TEST(IPtr, AdoptShareAndQuery) {
  destroyed = 0;
  {
    IPtr<IFirst> a(new Sample);  // adopts the creation reference
    EXPECT_EQ(1, static_cast<Sample*>(a.get())->referenceCount());
    IPtr<IFirst> b = a;
    EXPECT_EQ(2, static_cast<Sample*>(a.get())->referenceCount());
    IFirst* raw = a.get();
    a = raw;  // adopting assignment of the held pointer changes nothing
    EXPECT_EQ(2, static_cast<Sample*>(raw)->referenceCount());
    QueryPtr<ISecond> q(a);
    ASSERT_TRUE(q);
    // The query took its own reference, next to those of a and b.
    EXPECT_EQ(3, static_cast<Sample*>(raw)->referenceCount());
    QueryPtr<IOther> none(a);
    EXPECT_FALSE(none);
    QueryPtr<IFirst> fromNull(static_cast<FUnknown*>(nullptr));
    EXPECT_FALSE(fromNull);
    b.reset();
    // The references of a and q remain; leaving the block drops both and destroys the object.
    EXPECT_EQ(2, static_cast<Sample*>(raw)->referenceCount());
  }
  EXPECT_EQ(1, destroyed);
}

namespace {
struct Counted : Core::ReferenceImpl<Core::IReference, Core::AtomicCounter> {
  ~Counted() override { ++destroyed; }
};
struct PlainCounted : Core::ReferenceImpl<Core::IReference, Core::PlainCounter> {};
}  // namespace

TEST(ReferenceImpl, CountsAndReleases) {
  destroyed = 0;
  auto* c = new Counted;
  EXPECT_EQ(2u, c->addRef());
  EXPECT_EQ(1u, c->release());
  EXPECT_EQ(0u, c->release());
  EXPECT_EQ(1, destroyed);

  auto* p = new PlainCounted;
  EXPECT_EQ(0u, p->release());
}

TEST(AtomicAdd, ReturnsTheNewValue) {
  int32 v = 5;
  EXPECT_EQ(8, atomicAdd(v, 3));
  // 8 - 10 = -2 is the value after the addition, unlike InterlockedExchangeAdd, which returns the
  // value before it.
  EXPECT_EQ(-2, atomicAdd(v, -10));
  EXPECT_EQ(-2, v);
}
