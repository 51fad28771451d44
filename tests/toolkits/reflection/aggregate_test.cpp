/*
 * Exercises the aggregates through which reflection reaches the children of an object, for a
 * member holding one child and for a list of children. The fixture takes both from the reflected
 * type of the holder class, and the tests pass the owner to each call, since an aggregate
 * describes a member and holds no children itself. The first tests change children and follow
 * their reference counts and parent pointers; later ones count and walk small trees built that
 * way. The last uses a vector that cannot grow.
 */
#include "tests/support/fixture_domain.h"
#include "toolkits/reflection/traversal.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Nev;
namespace Fx = Malvor::TestSupport::Fx;

namespace {

// Offers the first two aggregates of the holder class to each test and checks that no object
// outlives it. The owners and nodes are local to the test bodies, so they are already released
// when TearDown counts.
class Aggregates : public ::testing::Test {
 protected:
  void SetUp() override {
    Fx::Domain::instance();
    startObjects = Fx::liveObjects();
    IReflectedType* type = reflectedTypeOf<Fx::Holder>();
    // The index follows the order of declaration, with the single child at 0 and the list at 1.
    // The static cast is unchecked, so a changed order would not be noticed here but only in the
    // tests.
    single = static_cast<IAggregate<Fx::Node>*>(*type->getAggregateAt(0));
    list = static_cast<IAggregate<Fx::Node>*>(*type->getAggregateAt(1));
  }
  void TearDown() override { EXPECT_EQ(Fx::liveObjects(), startObjects); }

  IAggregate<Fx::Node>* single = nullptr;
  IAggregate<Fx::Node>* list = nullptr;
  int32 startObjects = 0;
};

IPtr<Fx::Node> node(int32 weight = 0) {
  IPtr<Fx::Node> n(new Fx::Node());
  n->weight = weight;
  return n;
}

}  // namespace

TEST_F(Aggregates, DescribeTheirFamilyCapacityAndElementType) {
  EXPECT_EQ(single->getMaxCount(), 1u);
  EXPECT_EQ(list->getMaxCount(), 0xFFFFFFFFu);
  EXPECT_EQ(single->getExtension(), nullptr);
  EXPECT_EQ(single->getElementTypeId(), typeIdOf<Fx::Node>());
  // The family id depends on the element type and not on the kind of container, so both aggregates
  // share it.
  EXPECT_EQ(single->getAggregateTypeId(), list->getAggregateTypeId());
  EXPECT_EQ(single->getAggregateTypeId(), Nev::Aggregates::aggregateFamilyId<Fx::Node>());
}

TEST_F(Aggregates, SingleAddReplacesAndLeavesTheOldParent) {
  IPtr<Fx::Holder> owner(new Fx::Holder());
  IPtr<Fx::Node> first = node(), second = node();
  EXPECT_TRUE(single->add(owner, first));
  EXPECT_EQ(first->referenceCount(), 2);
  EXPECT_EQ(first->getParent(), owner.get());
  EXPECT_EQ(single->getCount(owner), 1u);
  EXPECT_TRUE(single->add(owner, second));
  EXPECT_EQ(first->referenceCount(), 1);
  // Replacing releases the old child but leaves its parent pointer alone, unlike removeAt, which
  // clears it.
  EXPECT_EQ(first->getParent(), owner.get());
  EXPECT_EQ(owner->single.get(), second.get());
  EXPECT_EQ(second->getParent(), owner.get());
}

TEST_F(Aggregates, RemoveAtHandsTheChildOutWithItsParentCleared) {
  IPtr<Fx::Holder> owner(new Fx::Holder());
  IPtr<Fx::Node> a = node(1), b = node(2), c = node(3);
  list->add(owner, a);
  list->add(owner, b);
  list->add(owner, c);
  IPtr<Fx::Node> out;
  list->removeAt(owner, 1, &out);
  EXPECT_EQ(out.get(), b.get());
  EXPECT_EQ(b->getParent(), nullptr);
  // One reference is b, the other is out, which took over the one the list held.
  EXPECT_EQ(b->referenceCount(), 2);
  ASSERT_EQ(list->getCount(owner), 2u);
  EXPECT_EQ(owner->extras[1].get(), c.get());
  // The out pointer may be null; the child is then simply released, still with its parent cleared.
  list->removeAt(owner, 0, nullptr);
  EXPECT_EQ(a->referenceCount(), 1);
  EXPECT_EQ(a->getParent(), nullptr);
  list->removeAt(owner, 5, &out);  // beyond the count: nothing
  EXPECT_EQ(list->getCount(owner), 1u);
  // The call beyond the count leaves out untouched, so it still holds b from the first removal.
  EXPECT_EQ(out.get(), b.get());

  single->add(owner, a);
  single->removeAt(owner, 0, &out);
  EXPECT_EQ(out.get(), a.get());
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(single->getCount(owner), 0u);
}

TEST_F(Aggregates, ClearReleasesChildrenAndLeavesTheirParents) {
  IPtr<Fx::Holder> owner(new Fx::Holder());
  IPtr<Fx::Node> a = node(), b = node();
  list->add(owner, a);
  single->add(owner, b);
  // Clearing drops the references without visiting the parent pointers, so a and b still name the
  // owner afterwards. Code that needs the parents cleared has to take the children out with
  // removeAt.
  list->clear(owner);
  single->clear(owner);
  EXPECT_EQ(a->referenceCount(), 1);
  EXPECT_EQ(b->referenceCount(), 1);
  EXPECT_EQ(a->getParent(), owner.get());
  EXPECT_EQ(b->getParent(), owner.get());
  EXPECT_EQ(list->getCount(owner), 0u);
  EXPECT_EQ(single->getCount(owner), 0u);
}

TEST_F(Aggregates, InsertPlacesBeforeTheIndexAndRefusesWhatCannotBeHeld) {
  IPtr<Fx::Holder> owner(new Fx::Holder());
  IPtr<Fx::Node> a = node(1), b = node(2), c = node(3);
  EXPECT_TRUE(list->insert(owner, 0, a));
  EXPECT_TRUE(list->insert(owner, 0, b));
  // Inserting b at 0 moved a to 1, and index 2 equals the count, so c is appended: the weights
  // read 2, 1, 3.
  EXPECT_TRUE(list->insert(owner, 2, c));
  ASSERT_EQ(owner->extras.size(), 3u);
  EXPECT_EQ(owner->extras[0]->weight, 2);
  EXPECT_EQ(owner->extras[1]->weight, 1);
  EXPECT_EQ(owner->extras[2]->weight, 3);
  IPtr<Fx::Node> d = node(4);
  // With three children held, 3 would be the last valid index. A refused child keeps its null
  // parent and its reference count.
  EXPECT_FALSE(list->insert(owner, 4, d));
  EXPECT_FALSE(list->add(owner, IPtr<Fx::Node>()));
  EXPECT_FALSE(single->add(owner, IPtr<Fx::Node>()));
  EXPECT_EQ(list->getCount(owner), 3u);
  EXPECT_EQ(d->getParent(), nullptr);
  EXPECT_EQ(d->referenceCount(), 1);
  // A child that is not of the element class is refused.
  IAggregate<Fx::Node>* favourite =
      static_cast<IAggregate<Fx::Node>*>(*reflectedTypeOf<Fx::Holder>()->getAggregateAt(2));
  // This aggregate is handled through the node interface but holds shapes, so the compiler accepts
  // d and the refusal has to come from a check at run time.
  EXPECT_EQ(favourite->getElementTypeId(), typeIdOf<Fx::Shape>());
  EXPECT_FALSE(favourite->add(owner, d));
  EXPECT_EQ(favourite->getCount(owner), 0u);
  EXPECT_EQ(d->getParent(), nullptr);
  IPtr<Fx::Shape> shape(new Fx::Shape());
  EXPECT_TRUE(favourite->add(owner, shape));
  EXPECT_EQ(shape->getParent(), owner.get());
}

TEST_F(Aggregates, ForEachStopsAtTheFirstFalse) {
  IPtr<Fx::Holder> owner(new Fx::Holder());
  int calls = 0;
  // The cast to a const node selects the overload that passes each child by const reference. An
  // empty list answers true, because no call returned false.
  EXPECT_TRUE(list->forEach(static_cast<const Fx::Node*>(owner.get()),
                            std::function<bool(const Fx::Node&)>([&](const Fx::Node&) { return ++calls, true; })));
  EXPECT_EQ(calls, 0);
  for (int i = 0; i < 3; ++i) list->add(owner, node(i));
  // The weights are 0, 1 and 2: the first call returns true, the second returns false and ends the
  // walk, so the third child is not visited and calls is 2.
  EXPECT_FALSE(list->forEach(static_cast<const Fx::Node*>(owner.get()),
                             std::function<bool(const Fx::Node&)>([&](const Fx::Node& n) { return ++calls, n.weight < 1; })));
  EXPECT_EQ(calls, 2);
  calls = 0;
  // With a mutable owner the callback receives the address of the slot that holds the child, not
  // the child itself.
  EXPECT_TRUE(list->forEach(owner.get(), std::function<bool(IPtr<Fx::Node>*)>([&](IPtr<Fx::Node>* p) {
    ++calls;
    return p->get() != nullptr;
  })));
  EXPECT_EQ(calls, 3);
  // No single child is set, so the callback that would return false is not called and the answer
  // is true.
  EXPECT_TRUE(single->forEach(static_cast<const Fx::Node*>(owner.get()),
                              std::function<bool(const Fx::Node&)>([&](const Fx::Node&) { return false; })));
}

TEST_F(Aggregates, ReserveGrowsOnlyTheItemVectorToExactlyTheRequest) {
  IPtr<Fx::Layer> layer(new Fx::Layer());
  IAggregate<Fx::Node>* items = static_cast<IAggregate<Fx::Node>*>(*reflectedTypeOf<Fx::Layer>()->getAggregateAt(0));
  items->reserve(layer, 3);
  // Three pointers of 8 bytes make exactly 24, where growth through add would start at 32. The
  // smaller request that follows does not shrink the buffer, and neither does clear.
  EXPECT_EQ(layer->getItems().capacityInBytes(), 24u);
  items->reserve(layer, 2);
  EXPECT_EQ(layer->getItems().capacityInBytes(), 24u);
  items->add(layer, node());
  items->clear(layer);
  EXPECT_EQ(layer->getItems().capacityInBytes(), 24u);
  IPtr<Fx::Holder> owner(new Fx::Holder());
  list->reserve(owner, 10);
  // Here capacity counts elements, and just the lower bound is checked.
  EXPECT_GE(owner->extras.capacity(), 10u);
}

TEST_F(Aggregates, CountTraversalOfALeaf) {
  IPtr<Fx::Node> leaf = node();
  struct Case {
    uint32 order;
    uint64 count;
  };
  // Order 1 counts direct children, 2 the object and all below it, 3 just what lies below, and 4
  // the object and all below it twice, once on the way in and once on the way out. The values 0
  // and 9 are none of these and count the leaf once.
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 0}, Case{4, 2}, Case{0, 1}, Case{9, 1}}) {
    SCOPED_TRACE(c.order);
    EXPECT_EQ(Nev::Detail::countTraversal<Fx::Node>(*leaf, Traversal(c.order)), c.count);
  }
}

TEST_F(Aggregates, CountTraversalOfATwoLevelTree) {
  IPtr<Fx::Holder> root(new Fx::Holder());
  IPtr<Fx::Holder> left(new Fx::Holder()), right(new Fx::Holder());
  // The tree has five objects: the root, left and right below it, and one leaf under each of
  // those. One child of each parent kind is used on both levels, so both aggregates take part in
  // the count.
  single->add(root, left);
  list->add(root, right);
  list->add(left, node());
  single->add(right, node());
  struct Case {
    uint32 order;
    uint64 count;
  };
  // Two direct children, five objects with the root, four without it, and ten visits when each is
  // entered and left.
  for (Case c : {Case{1, 2}, Case{2, 5}, Case{3, 4}, Case{4, 10}}) {
    SCOPED_TRACE(c.order);
    EXPECT_EQ(Nev::Detail::countTraversal<Fx::Node>(*root, Traversal(c.order)), c.count);
  }
}

TEST_F(Aggregates, WalkersVisitInTheirOrder) {
  IPtr<Fx::Holder> root(new Fx::Holder());
  root->weight = 1;
  IPtr<Fx::Node> a = node(2), b = node(3);
  single->add(root, a);
  list->add(root, b);
  std::vector<int32> order;
  auto record = [&](const Fx::Node& n) {
    order.push_back(n.weight);
    return true;
  };
  applyStackTree<Fx::Node>(*root, record);
  // Each node is recorded before and after its children, so the root encloses the rest and a leaf
  // appears twice in a row. The single child comes before the list, as in the declaration.
  EXPECT_EQ(order, (std::vector<int32>{1, 2, 2, 3, 3, 1}));
  order.clear();
  applySubTree<Fx::Node>(*root, record);
  // Children come before their parent here, so the root's weight is last; the descendants walk
  // below gives the same order without the root.
  EXPECT_EQ(order, (std::vector<int32>{2, 3, 1}));
  order.clear();
  applyDescendants<Fx::Node>(*root, record);
  EXPECT_EQ(order, (std::vector<int32>{2, 3}));
}

namespace {
// A growth rule that never finds room, standing in for a failed allocation.
struct NoRoom {
  // Answers the present capacity while the request fits and otherwise a size no allocation can
  // meet, so a vector that starts empty fails on its first item.
  static constexpr uint64 nextCapacity(uint64 required, uint64 capacity, uint64) {
    return required <= capacity ? capacity : UINT64_MAX;
  }
};
struct Crate : Fx::Node {
  Structures::vector<IPtr<Fx::Node>, NoRoom> items;
};
}  // namespace

TEST_F(Aggregates, FailedGrowthOfTheItemVectorAddsNothing) {
  // The crate has no reflected type of its own, so the aggregate is built by hand from the offset
  // of the member.
  Nev::Aggregates::ListAggregate<Crate, Structures::vector<IPtr<Fx::Node>, NoRoom>> items(
      "items", Nev::memberOffset(&Crate::items));
  IPtr<Crate> owner(new Crate());
  IPtr<Fx::Node> child = node();
  EXPECT_FALSE(items.add(owner, child));
  EXPECT_FALSE(items.insert(owner, 0, child));
  EXPECT_EQ(items.getCount(owner), 0u);
  // The parent may be set only once the slot exists; otherwise a child that was never stored would
  // name the crate as its parent.
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(child->referenceCount(), 1);
}
