/*
 * Checks how a reflected type gathers fields, aggregates and base offsets from its bases when it
 * is resolved. Part of the tests build types by hand over three nested structs, so the expected
 * offsets can be worked out; others read the types of the fixture domain. Resolution is the step
 * that matters: before it a type has declarations but no combined field list, and without a sample
 * object the field offsets stay open. The remaining tests cover a type asked for during its own
 * declaration and a method delegate that shifts the object pointer.
 */
#include "tests/support/fixture_domain.h"
#include "toolkits/reflection/diagnostics.h"
#include "toolkits/reflection/method.h"
#include "toolkits/reflection/reflector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Nev;
namespace Fx = Malvor::TestSupport::Fx;

namespace {

// Collects diagnostics for as long as it lives and then puts the previous sink back. Sinks must
// therefore end in the reverse order of their creation, which scoped locals do by themselves.
struct CollectingSink : IDiagnosticSink {
  CollectingSink() { previous = installDiagnosticSink(this); }
  ~CollectingSink() override { installDiagnosticSink(previous); }
  void report(const std::string& text) override { reports.push_back(text); }
  std::vector<std::string> reports;
  IDiagnosticSink* previous;
};

std::vector<std::string> namesOf(const std::vector<IField*>& fields) {
  std::vector<std::string> names;
  for (IField* f : fields) names.push_back(f->getName());
  return names;
}

// B at offset 16 inside A, A at offset 0 inside C.
struct B {
  double b1 = 0;
  double b2 = 0;
};
struct A {
  double a1 = 0;
  double a2 = 0;
  B b;
};
struct C {
  A a;
  double c1 = 0;
};

// Declares the types for the three structs, with B as the base of A and A as the base of C, and
// leaves them unresolved so that a test chooses which to resolve and with what sample. The
// argument names C's own field, which lets a test force a clash with an inherited name. The member
// a2 is given no field and so appears in no list.
struct Hierarchy {
  ReflectedType b, a, c;
  Hierarchy(const char* duplicate = "c1") {
    b.setId(101);
    b.setName("B");
    b.addField(new Fields::Impl<double, B>("b1", offsetof(B, b1)));
    b.addField(new Fields::Impl<double, B>("b2", offsetof(B, b2)));
    a.setId(102);
    a.setName("A");
    a.addBase(&b, offsetof(A, b));
    a.addField(new Fields::Impl<double, A>("a1", offsetof(A, a1)));
    c.setId(103);
    c.setName("C");
    c.addBase(&a, 0);
    c.addField(new Fields::Impl<double, C>(duplicate, offsetof(C, c1)));
  }
};

}  // namespace

TEST(ReflectedType, BasesResolveFirstWithSummedOffsets) {
  Hierarchy h;
  C sample;
  // Only C is resolved by the test; its bases are resolved along the way, which is why their
  // fields come first in the list below.
  h.c.resolve(&sample);
  EXPECT_EQ(namesOf(h.c.getFields()), (std::vector<std::string>{"b1", "b2", "a1", "c1"}));
  C object;
  object.a.b.b2 = 4;
  EXPECT_EQ(h.c.findField("b1")->getAddress(&object), &object.a.b.b1);
  // The offsets add up along the chain: 0 for A in C, 16 for B in A and 8 for b2 in B make 24.
  EXPECT_EQ(h.c.findField("b2")->getAddress(&object), &object.a.b.b2);
  EXPECT_EQ(h.c.findField("c1")->getAddress(&object), &object.c1);
  EXPECT_TRUE(h.c.isA(101));
  EXPECT_TRUE(h.c.isA(102));
  EXPECT_TRUE(h.c.isA(103));
  EXPECT_FALSE(h.c.isA(104));
  int64 offset = -1;
  // Bases further up are found too, with their offset measured from C, and a type counts as its
  // own base at offset 0.
  EXPECT_TRUE(h.c.getBaseOffset(101, offset));
  EXPECT_EQ(offset, 16);
  EXPECT_TRUE(h.c.getBaseOffset(103, offset));
  EXPECT_EQ(offset, 0);
  EXPECT_FALSE(h.c.getBaseOffset(104, offset));
  EXPECT_FALSE(h.c.hasAggregates());
  EXPECT_EQ(h.c.getAggregateCount(), 0u);
  EXPECT_FALSE(h.c.cannotBeRoot());
  EXPECT_TRUE(h.c.getReferenceFields().empty());
}

TEST(ReflectedType, DuplicateNameIsReportedAndTheLaterFieldWins) {
  CollectingSink sink;
  // The field at c1 is now called a1, like the one inherited from A.
  Hierarchy h("a1");
  C sample;
  h.c.resolve(&sample);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0], "ERROR: Field name 'a1' already exists in type 'C'!");
  // The clash drops no field: all four stay in the list, and just the lookup by name goes to the
  // later one, at c1.
  EXPECT_EQ(h.c.getFieldCount(), 4u);
  C object;
  EXPECT_EQ(h.c.findField("a1")->getAddress(&object), &object.c1);
  EXPECT_EQ(h.c.findField("A1"), nullptr);
}

TEST(ReflectedType, NullSampleLeavesOffsetsUntilADerivedTypeResolvesWithOne) {
  Hierarchy h;
  h.a.resolve(nullptr);
  EXPECT_FALSE(h.a.isResolvedWithSample());
  A object;
  // Without a sample no declared field has its offset.
  EXPECT_EQ(h.a.findField("b2")->getOffset(), 0);
  EXPECT_EQ(h.b.getOwnField(1)->getOffset(), 0);
  C sample;
  // Resolving C passes the sample down through A to B, so bases that were resolved without one are
  // completed here.
  h.c.resolve(&sample);
  EXPECT_EQ(h.b.getOwnField(1)->getOffset(), int64(offsetof(B, b2)));
  // The base's own copies took the offsets through the derived resolution.
  EXPECT_TRUE(h.a.isResolvedWithSample());
  EXPECT_EQ(h.a.findField("b2")->getAddress(&object), &object.b.b2);
}

TEST(ReflectedType, FixtureShapeFieldsInResolutionOrderAtTheirMembers) {
  Fx::Domain::instance();
  IReflectedType* shape = reflectedTypeOf<Fx::Shape>();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->getName(), "shape");
  // The fields of the extent keep their own names while those of the margin carry a prefix, which
  // keeps the two widths and heights apart in one list.
  EXPECT_EQ(namesOf(shape->getFields()), (std::vector<std::string>{"id", "weight", "code", "label", "width", "height",
                                                                   "margin-width", "margin-height", "title"}));
  IPtr<Fx::Shape> object(new Fx::Shape());
  Fx::Shape& s = *object;
  EXPECT_EQ(shape->findField("id")->getAddress(&s), &s.id);
  EXPECT_EQ(shape->findField("weight")->getAddress(&s), &s.weight);
  EXPECT_EQ(shape->findField("code")->getAddress(&s), &s.code);
  EXPECT_EQ(shape->findField("label")->getAddress(&s), &s.label);
  EXPECT_EQ(shape->findField("width")->getAddress(&s), &s.extent.width);
  EXPECT_EQ(shape->findField("height")->getAddress(&s), &s.extent.height);
  EXPECT_EQ(shape->findField("margin-width")->getAddress(&s), &s.margin.width);
  EXPECT_EQ(shape->findField("title")->getAddress(&s), &s.title);
  EXPECT_TRUE(shape->findField("label")->isSkippedByDefault());
  EXPECT_FALSE(shape->findField("title")->isSkippedByDefault());

  // The expected offset is computed from the C++ classes, independently of what was registered. It
  // is above 0, so the pointer must really move to reach the tag part.
  const int64 tagOffset = baseOffsetOf<Fx::Shape, Fx::Tag>();
  EXPECT_GT(tagOffset, 0);
  ASSERT_EQ(shape->getBaseOffsets().size(), 2u);
  EXPECT_EQ(shape->getBaseOffsets()[1], tagOffset);
  int64 offset = -1;
  EXPECT_TRUE(shape->getBaseOffset(typeIdOf<Fx::Tag>(), offset));
  EXPECT_EQ(offset, tagOffset);
  EXPECT_TRUE(shape->getBaseOffset(typeIdOf<IdentityBase<uint64>>(), offset));
  EXPECT_EQ(offset, (baseOffsetOf<Fx::Shape, IdentityBase<uint64>>()));
  EXPECT_TRUE(shape->isA(typeIdOf<Fx::Node>()));
  // The relation runs from derived to base only.
  EXPECT_FALSE(reflectedTypeOf<Fx::Node>()->isA(typeIdOf<Fx::Shape>()));
  EXPECT_EQ(shape->findField("Title"), nullptr);
}

TEST(ReflectedType, AggregatesFollowTheirBasesInBaseOrder) {
  Fx::Domain::instance();
  EXPECT_FALSE(reflectedTypeOf<Fx::Node>()->hasAggregates());
  IReflectedType* layer = reflectedTypeOf<Fx::Layer>();
  EXPECT_TRUE(layer->hasAggregates());
  ASSERT_EQ(layer->getAggregateCount(), 1u);
  // The layer declares no aggregate of its own; the one it shows comes from its group base.
  EXPECT_EQ(layer->getOwnAggregateCount(), 0u);
  IReflectedType* group = reflectedTypeOf<Pol::Group<Fx::Node, Fx::Node>>();
  // Both sides are the same object: an inherited aggregate is shared with the base type, whereas
  // inherited fields are copied with a new offset.
  EXPECT_EQ(*layer->getAggregateAt(0), group->getOwnAggregate(0));
  IReflectedType* holder = reflectedTypeOf<Fx::Holder>();
  // The order of these three is what lets other code fetch an aggregate by its index.
  ASSERT_EQ(holder->getAggregateCount(), 3u);
  EXPECT_EQ(static_cast<Aggregates::AggregateBase<Fx::Node>*>(*holder->getAggregateAt(0))->getName(), "single");
  EXPECT_EQ(static_cast<Aggregates::AggregateBase<Fx::Node>*>(*holder->getAggregateAt(1))->getName(), "extras");
}

namespace {
struct Recursive {
  class Reflector;
  int value = 0;
};
IReflectedType* seenDuringDeclaration = nullptr;
// Starts at 99 so that a declaration that never ran cannot pass for the expected count of 0.
uint32 fieldsSeenDuringDeclaration = 99;
// Looks its own type up in the type table while still declaring it. The lookup comes after the
// field was added, so the count it sees shows that added fields stay out of the combined list
// until the type is resolved.
struct RecursiveDeclaration {
  static void declare(TypeBuilder& b) {
    b.setName("recursive");
    addStructField<Recursive, int>(b, "value", offsetof(Recursive, value), kEmbedUnderOwnNames, false);
    seenDuringDeclaration = TypeTable::getReflectedType(typeIdOf<Recursive>());
    fieldsSeenDuringDeclaration = seenDuringDeclaration ? seenDuringDeclaration->getFieldCount() : 99;
  }
};
// Defined here because its base takes the declaration above as an argument, while the struct could
// only announce the name.
class Recursive::Reflector : public DefaultReflectorImpl<Recursive, RecursiveDeclaration> {};
}  // namespace

TEST(Reflector, TypeAskedForDuringItsDeclarationIsTheSameUnresolvedObject) {
  IReflectedType* type = reflectedTypeOf<Recursive>();
  ASSERT_NE(type, nullptr);
  // The type is entered in the table before its declaration runs, so a nested request finds that
  // entry and does not start a second declaration.
  EXPECT_EQ(seenDuringDeclaration, type);
  EXPECT_EQ(fieldsSeenDuringDeclaration, 0u);
  EXPECT_EQ(type->getFieldCount(), 1u);
  EXPECT_EQ(type->getId(), typeIdOf<Recursive>());
  // Asking the reflector again does not declare the class twice.
  EXPECT_EQ(TypeTable::getEntry(typeIdOf<Recursive>())->reflector->getReflectedType(), type);
  EXPECT_EQ(type->getFieldCount(), 1u);
}

namespace {
// Records what invoke receives, so the test can compare the pointers that arrive with those it
// passed. The argument type id depends on the index, which shows whether a delegate forwards the
// index: 1 gives 11.
struct RecordingMethod : IMethod {
  void invoke(void* object, void* arguments) override {
    lastObject = object;
    lastArguments = arguments;
  }
  const std::string& getName() const override { return name; }
  uint32 getArgumentCount() const override { return 2; }
  uint32 getArgumentTypeId(uint32 index) const override { return index + 10; }
  uint32 getResultTypeId() const override { return 5; }
  bool isDelegate() const override { return false; }
  std::string name = "run";
  void* lastObject = nullptr;
  void* lastArguments = nullptr;
};
}  // namespace

TEST(MethodDelegate, MovesOnlyTheObjectPointer) {
  RecordingMethod inner;
  // The offset of 24 bytes is added to the object on each call, as needed when an inherited method
  // is invoked on a derived object whose base part lies further in.
  std::unique_ptr<IMethod> delegate(Methods::MethodDelegate::create(&inner, 24));
  char object[64];
  int arguments = 0;
  delegate->invoke(object, &arguments);
  EXPECT_EQ(inner.lastObject, object + 24);
  EXPECT_EQ(inner.lastArguments, &arguments);
  EXPECT_EQ(delegate->getName(), "run");
  EXPECT_EQ(delegate->getArgumentCount(), 2u);
  EXPECT_EQ(delegate->getArgumentTypeId(1), 11u);
  EXPECT_EQ(delegate->getResultTypeId(), 5u);
  // This is the one answer the delegate gives itself; the inner method says false.
  EXPECT_TRUE(delegate->isDelegate());
}

TEST(ReflectedType, OwnAggregatesFollowTheInheritedOnes) {
  using Single = Nev::Aggregates::SingleAggregate<Fx::Holder, IPtr<Fx::Node>>;
  ReflectedType base, derived;
  base.setId(201);
  derived.setId(202);
  auto* inherited = new Single("inherited", 0);
  auto* own = new Single("own", 0);
  base.addAggregate(inherited);
  derived.addBase(&base, 0);
  derived.addAggregate(own);
  // No fields are declared, so there is nothing to measure and no sample is needed.
  derived.resolve(nullptr);
  // The combined list holds the base's aggregate first and the type's own after it, while the own
  // count below leaves the inherited one out.
  ASSERT_EQ(derived.getAggregateCount(), 2u);
  EXPECT_EQ(*derived.getAggregateAt(0), inherited);
  EXPECT_EQ(*derived.getAggregateAt(1), own);
  EXPECT_EQ(derived.getOwnAggregateCount(), 1u);
  EXPECT_TRUE(derived.hasAggregates());
}
