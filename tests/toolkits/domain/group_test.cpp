/*
 * Checks what a layer does to its items when nodes are added, inserted, replaced, removed and
 * cleared: their order, their reference counts and their parent pointers. Each test works on an
 * empty layer built by the fixture, fills it mostly through add and reads the order back through
 * ids. The fixture takes the number of live objects before it creates the layer and compares it
 * after releasing the layer, so a test that leaves a reference behind fails in teardown even if
 * its own checks pass.
 */
#include "tests/support/fixture_domain.h"
#include "toolkits/reflection/traversal.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Malvor;
using namespace Malvor::Nev;
namespace Fx = Malvor::TestSupport::Fx;

namespace {

class Groups : public ::testing::Test {
 protected:
  void SetUp() override {
    // The domain is asked for before the count is taken, so objects it may create on first use
    // belong to the baseline and are not blamed on the test that runs first.
    Fx::Domain::instance();
    startObjects = Fx::liveObjects();
    group = IPtr<Fx::Layer>(new Fx::Layer());
  }
  void TearDown() override {
    // The layer is a live object itself and holds references to its items, so it has to go before
    // the count can match.
    group.reset();
    EXPECT_EQ(Fx::liveObjects(), startObjects);
  }

  IPtr<Fx::Node> add(uint64 id) {
    IPtr<Fx::Node> n(new Fx::Node());
    n->id = id;
    group->add(n);
    return n;
  }
  std::vector<uint64> ids() const {
    std::vector<uint64> result;
    // A null entry reads as 999, which keeps its place visible in the result; ids used in these
    // tests must stay clear of that value.
    for (const IPtr<Fx::Node>& n : group->getItems()) result.push_back(n ? n->id : 999);
    return result;
  }

  IPtr<Fx::Layer> group;
  int32 startObjects = 0;
};

}  // namespace

TEST_F(Groups, EmptyGroupHasNoBuffer) {
  EXPECT_EQ(group->getCount(), 0u);
  EXPECT_EQ(group->begin(), nullptr);
  EXPECT_EQ(group->end(), nullptr);
  // The const reference selects the const overloads of begin and end, which have to answer null
  // for an empty group too.
  const Pol::IGroup<Fx::Node>& constant = *group;
  EXPECT_EQ(constant.begin(), nullptr);
  EXPECT_EQ(constant.end(), nullptr);
  EXPECT_EQ(group->getItems().data(), nullptr);
  EXPECT_EQ(group->getItems().capacityInBytes(), 0u);
}

TEST_F(Groups, GrowsByTheFastObjectRule) {
  struct Step {
    uint32 items;
    uint64 capacity;
  };
  uint32 added = 0;
  // Capacity is in bytes at 8 per pointer and doubles from 32: 5 items need 40 bytes and get 64, 9
  // need 72 and get 128, 17 need 136 and get 256. The steps must ascend, because one group grows
  // through them all and added carries on from the step before.
  for (Step s : {Step{1, 32}, Step{4, 32}, Step{5, 64}, Step{8, 64}, Step{9, 128}, Step{17, 256}}) {
    while (added < s.items) add(added++);
    SCOPED_TRACE(s.items);
    EXPECT_EQ(group->getItems().capacityInBytes(), s.capacity);
    EXPECT_EQ(group->getItems().sizeInBytes(), 8u * s.items);
  }
  EXPECT_EQ(group->end() - group->begin(), 17);
}

TEST_F(Groups, AddHoldsAReferenceAndSetsTheParent) {
  IPtr<Fx::Node> n(new Fx::Node());
  IPtr<Fx::Node>& stored = group->add(n);
  EXPECT_EQ(stored.get(), n.get());
  // The answer is the slot inside the group's own buffer, not a copy of the pointer.
  EXPECT_EQ(&stored, group->begin());
  EXPECT_EQ(n->referenceCount(), 2);
  EXPECT_EQ(n->getParent(), group.get());
}

TEST_F(Groups, InsertShiftsTheLaterItems) {
  add(1);
  add(2);
  IPtr<Fx::Node> first(new Fx::Node());
  first->id = 7;
  IPtr<Fx::Node>& stored = group->insert(0, first);
  EXPECT_EQ(stored.get(), first.get());
  EXPECT_EQ(ids(), (std::vector<uint64>{7, 1, 2}));
  EXPECT_EQ(first->getParent(), group.get());
  IPtr<Fx::Node> last(new Fx::Node());
  last->id = 8;
  // An index equal to the count is still valid and appends: three items are held, so 3 is the
  // position behind the last.
  group->insert(3, last);
  EXPECT_EQ(ids(), (std::vector<uint64>{7, 1, 2, 8}));
}

TEST_F(Groups, InsertBeyondTheCountAddsNothingAndAnswersANullSlot) {
  add(1);
  IPtr<Fx::Node> n(new Fx::Node());
  // Index 5 lies beyond the count of 1, so the node is neither stored nor given a parent, and the
  // reference answered is to a slot outside the items.
  IPtr<Fx::Node>& answered = group->insert(5, n);
  EXPECT_EQ(answered.get(), nullptr);
  EXPECT_EQ(group->getCount(), 1u);
  EXPECT_EQ(n->getParent(), nullptr);
  EXPECT_EQ(n->referenceCount(), 1);
  // What a caller writes into the null slot does not come back later.
  answered = IPtr<Fx::Node>::share(n.get());
  // The next refused insert answers an empty slot again, so the reference written above is gone
  // and n is the sole holder.
  EXPECT_EQ(group->insert(9, n).get(), nullptr);
  EXPECT_EQ(n->referenceCount(), 1);
}

TEST_F(Groups, RemoveAtAndRemoveById) {
  IPtr<Fx::Node> a = add(1), b = add(2), c = add(3);
  IPtr<Fx::Node> taken = group->removeAt(1);
  EXPECT_EQ(taken.get(), b.get());
  EXPECT_EQ(b->getParent(), nullptr);
  // The group's reference has passed to taken, which together with b makes 2.
  EXPECT_EQ(b->referenceCount(), 2);
  EXPECT_EQ(ids(), (std::vector<uint64>{1, 3}));
  // Two items are left, so index 2 is already out of range and yields null.
  EXPECT_EQ(group->removeAt(2).get(), nullptr);
  taken = group->removeById(3);
  EXPECT_EQ(taken.get(), c.get());
  EXPECT_EQ(c->getParent(), nullptr);
  EXPECT_EQ(ids(), (std::vector<uint64>{1}));
}

TEST_F(Groups, RemoveByUnknownIdTouchesNoParent) {
  IPtr<Fx::Node> a = add(1);
  IPtr<Fx::Node> elsewhere(new Fx::Node());
  // A foreign parent is set so that a failed removal that cleared or rewrote it would show up
  // below.
  a->setParentPointer(elsewhere.get());
  EXPECT_EQ(group->removeById(42).get(), nullptr);
  EXPECT_EQ(a->getParent(), elsewhere.get());
  EXPECT_EQ(group->getCount(), 1u);
}

TEST_F(Groups, RemoveMatchesByIdAndClearsTheParentOfTheStoredItem) {
  IPtr<Fx::Node> a = add(1), b = add(2);
  IPtr<Fx::Node> stranger(new Fx::Node());
  stranger->id = 5;
  Pol::IGroup<Fx::Node>::RemoveResult missing = group->remove(stranger);
  EXPECT_FALSE(missing.found);
  // The index is 0 when nothing matched, which is also a valid position, so found must be tested
  // before index is used.
  EXPECT_EQ(missing.index, 0u);
  EXPECT_EQ(group->getCount(), 2u);

  // The twin shares id 2 with b but is another object. Matching goes by id, so b is the one taken
  // out and loses its parent, while the twin passed as the key keeps its own.
  IPtr<Fx::Node> twin(new Fx::Node());
  twin->id = 2;
  IPtr<Fx::Node> twinParent(new Fx::Node());
  twin->setParentPointer(twinParent.get());
  Pol::IGroup<Fx::Node>::RemoveResult removed = group->remove(twin);
  EXPECT_TRUE(removed.found);
  EXPECT_EQ(removed.index, 1u);
  EXPECT_EQ(ids(), (std::vector<uint64>{1}));
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(b->referenceCount(), 1);
  EXPECT_EQ(twin->getParent(), twinParent.get());
}

TEST_F(Groups, NullArgumentMatchesTheFirstNullEntry) {
  add(1);
  // A null item may be stored and counts as an entry, here at index 1.
  group->add(IPtr<Fx::Node>());
  add(3);
  Pol::IGroup<Fx::Node>::RemoveResult removed = group->remove(IPtr<Fx::Node>());
  EXPECT_TRUE(removed.found);
  EXPECT_EQ(removed.index, 1u);
  EXPECT_EQ(ids(), (std::vector<uint64>{1, 3}));
}

TEST_F(Groups, ReplaceClearsTheParentOfTheItemTakenOut) {
  IPtr<Fx::Node> a = add(1), b = add(2);
  // The key serves for the lookup by id alone: its id 2 selects b, and its own parent stays as it
  // was.
  IPtr<Fx::Node> key(new Fx::Node());
  key->id = 2;
  IPtr<Fx::Node> keyParent(new Fx::Node());
  key->setParentPointer(keyParent.get());
  IPtr<Fx::Node> replacement(new Fx::Node());
  replacement->id = 9;
  EXPECT_TRUE(group->replace(key, replacement));
  EXPECT_EQ(ids(), (std::vector<uint64>{1, 9}));
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(b->referenceCount(), 1);
  EXPECT_EQ(key->getParent(), keyParent.get());
  EXPECT_EQ(replacement->getParent(), group.get());
  EXPECT_EQ(replacement->referenceCount(), 2);
  // Id 2 left the group with b, so the same key finds nothing the second time.
  EXPECT_FALSE(group->replace(key, replacement));
  // Replacing an item by itself keeps it, with the group as its parent.
  EXPECT_TRUE(group->replace(replacement, replacement));
  EXPECT_EQ(replacement->getParent(), group.get());
  EXPECT_EQ(replacement->referenceCount(), 2);
}

TEST_F(Groups, ClearDropsEveryItemAndItsParent) {
  IPtr<Fx::Node> a = add(1), b = add(2);
  group->clear();
  EXPECT_EQ(group->getCount(), 0u);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(a->referenceCount(), 1);
  EXPECT_EQ(b->referenceCount(), 1);
  // Clearing keeps the buffer, so the 32 bytes from the first add remain for later items.
  EXPECT_EQ(group->getItems().capacityInBytes(), 32u);
}

TEST_F(Groups, DestroyingTheGroupReleasesItsItems) {
  add(1);
  add(2);
  // The pointers returned by add are dropped at once, leaving the group as sole owner; the three
  // objects are the layer and its two nodes.
  EXPECT_EQ(Fx::liveObjects(), startObjects + 3);
  group.reset();
  EXPECT_EQ(Fx::liveObjects(), startObjects);
}

TEST_F(Groups, ChildrenAreTraversedThroughTheGroupAggregate) {
  add(1);
  add(2);
  IPtr<Fx::Layer> inner(new Fx::Layer());
  group->add(inner);
  inner->add(IPtr<Fx::Node>(new Fx::Node()));
  EXPECT_EQ(Nev::Detail::countTraversal<Fx::Node>(*group, Traversal::kDirectChildren), 3u);
  // The subtree count includes the starting layer: 1 for it, 3 for its direct children and 1 for
  // the node inside inner.
  EXPECT_EQ(Nev::Detail::countTraversal<Fx::Node>(*group, Traversal::kSubTree), 5u);
}
