/*
 * Checks the table that hands out type identifiers and keeps a name, size, creator and reflector
 * for them. The table is shared by the whole process and identifiers are not given back, so the
 * tests count from getLastTypeId() or take a fresh identifier instead of expecting fixed numbers.
 * Creators and reflectors are passed in as raw pointers, and the flags set by their destructors
 * show whether the table kept or deleted them.
 */
#include "toolkits/reflection/anyvalue.h"
#include "toolkits/reflection/reflector.h"
#include "toolkits/reflection/typetable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Malvor;
using namespace Malvor::Nev;

namespace {

// A creator and a reflector that report their deletion.
struct WatchedCreator : IValueCreator {
  explicit WatchedCreator(bool* deleted) : deleted(deleted) {}
  ~WatchedCreator() override { *deleted = true; }
  IAnyValue* create() const override { return new AnyValue<int>(); }
  bool* deleted;
};

struct Named {};
struct NamedDeclaration {
  // The name exists only in the declaration, so seeing it in the table proves that the type was
  // built through the reflector.
  static void declare(TypeBuilder& b) { b.setName("named-by-reflector"); }
};
struct WatchedReflector : DefaultReflectorImpl<Named, NamedDeclaration> {
  explicit WatchedReflector(bool* deleted) : deleted(deleted) {}
  ~WatchedReflector() override { *deleted = true; }
  bool* deleted;
};

// A different N is a different type with its own identifier. A test that expects a first use needs
// an N that no other test has touched, because typeIdOf keeps its answer for the rest of the
// process.
template <int N>
struct Distinct {};

}  // namespace

TEST(TypeTable, IdentifiersAreConsecutiveAndTheTableHasOneElementMore) {
  const uint32 before = TypeTable::getLastTypeId();
  // Element 0 belongs to no valid identifier, so a last identifier of 20 means 21 elements.
  EXPECT_EQ(TypeTable::getElementCount(), size_t(before) + 1);
  for (uint32 i = 1; i <= 10; ++i) EXPECT_EQ(TypeTable::newTypeId(), before + i);
  EXPECT_EQ(TypeTable::getLastTypeId(), before + 10);
  EXPECT_EQ(TypeTable::getElementCount(), size_t(before) + 11);
}

TEST(TypeTable, TypeIdentifierIsTakenOnceAndKept) {
  const uint32 before = TypeTable::getLastTypeId();
  const uint32 id = typeIdOf<Distinct<1>>();
  EXPECT_EQ(id, before + 1);
  EXPECT_EQ(typeIdOf<Distinct<1>>(), id);
  // This would be id + 2 if the repeated call for Distinct<1> had used up another identifier.
  EXPECT_EQ(typeIdOf<Distinct<2>>(), id + 1);
}

TEST(TypeTable, ConcurrentFirstUseHandsOutOneIdentifier) {
  const uint32 before = TypeTable::getLastTypeId();
  // Holds the threads back until all eight are started, so that their first uses can overlap.
  std::atomic<bool> go{false};
  std::vector<uint32> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // No lock is needed: a thread writes only its own element, and the vector is read after the
      // joins.
      seen[i] = typeIdOf<Distinct<3>>();
    });
  go = true;
  for (std::thread& t : threads) t.join();
  for (uint32 id : seen) EXPECT_EQ(id, before + 1);
  // Catches a thread that took an identifier and threw it away, which the equal values in seen
  // would not reveal.
  EXPECT_EQ(TypeTable::getLastTypeId(), before + 1);
}

TEST(TypeTable, DefaultNameIsStoredAndCreatesTheEntry) {
  EXPECT_EQ(TypeTable::makeDefaultTypeName(7), "type_7");
  EXPECT_EQ(TypeTable::makeDefaultTypeName(12), "type_12");
  const uint32 id = TypeTable::newTypeId();
  EXPECT_TRUE(TypeTable::isUnregistered(id));
  // Asking for the name changes the table: the unregistered identifier gets an entry holding the
  // default name. The equal address on the second call shows that the stored string is returned,
  // not a new one.
  const std::string& name = TypeTable::getTypeName(id);
  EXPECT_EQ(name, "type_" + std::to_string(id));
  EXPECT_EQ(&TypeTable::getTypeName(id), &name);
  EXPECT_FALSE(TypeTable::isUnregistered(id));
  // A later registration that only fills empty names keeps the stored name.
  EXPECT_EQ(TypeTable::getEntry(id)->instanceSize, 0u);
  EXPECT_EQ(TypeTable::getEntry(id)->valueCreator, nullptr);
}

TEST(TypeTable, NameComesFromTheReflectedTypeWhenUnnamed) {
  bool deleted = false;
  const uint32 id = TypeTable::newTypeId();
  ASSERT_TRUE(registerReflector(id, 1, new WatchedReflector(&deleted), nullptr));
  EXPECT_TRUE(TypeTable::hasReflector(id));
  // Registration leaves the name empty. The first getTypeName fetches it from the reflected type
  // and stores it in the entry.
  EXPECT_EQ(TypeTable::getEntry(id)->name, "");
  EXPECT_EQ(TypeTable::getTypeName(id), "named-by-reflector");
  EXPECT_EQ(TypeTable::getEntry(id)->name, "named-by-reflector");
  IReflectedType* type = TypeTable::getReflectedType(id);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->getId(), id);
  // The type is built once and then reused, and its reflector stays alive.
  EXPECT_EQ(TypeTable::getReflectedType(id), type);
  EXPECT_FALSE(deleted);
}

TEST(TypeTable, PlainValueTypeHasNoReflectedType) {
  const uint32 id = TypeTable::newTypeId();
  EXPECT_TRUE(registerValueType(id, "plain", 4, nullptr));
  // Asked twice because the first miss must not leave anything behind that changes the second
  // answer.
  EXPECT_EQ(TypeTable::getReflectedType(id), nullptr);
  EXPECT_EQ(TypeTable::getReflectedType(id), nullptr);
  EXPECT_EQ(TypeTable::getEntry(id)->reflectedType, nullptr);
  EXPECT_EQ(TypeTable::getTypeName(id), "plain");
  EXPECT_EQ(TypeTable::getEntry(id)->instanceSize, 4u);
  EXPECT_FALSE(TypeTable::hasReflector(id));
}

TEST(TypeTable, IdentifiersOutsideTheTableAreRefused) {
  const uint32 beyond = TypeTable::getLastTypeId() + 1;
  const size_t elements = TypeTable::getElementCount();
  // Covers zero, the first identifier not yet handed out, one far past the end, and the largest
  // uint32, where adding 1 would wrap to 0.
  for (uint32 id : {0u, beyond, beyond + 1000, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(TypeTable::getEntry(id), nullptr);
    EXPECT_FALSE(TypeTable::isUnregistered(id));
    EXPECT_FALSE(TypeTable::hasReflector(id));
    EXPECT_EQ(TypeTable::getReflectedType(id), nullptr);
    EXPECT_EQ(TypeTable::getTypeName(id), "");
    // The setters have no result to check. That they neither store anything nor grow the table
    // shows in the counts after the loop.
    TypeTable::setTypeName(id, "x");
    TypeTable::setTypeSize(id, 4);
    TypeTable::setReflector(id, nullptr);
    TypeTable::setValueCreator(id, nullptr);

    bool creatorDeleted = false;
    // Ownership passes even when registration is refused: the creator is deleted before the call
    // returns, so the caller must not delete it again.
    EXPECT_FALSE(registerValueType(id, "x", 4, new WatchedCreator(&creatorDeleted)));
    EXPECT_TRUE(creatorDeleted);

    bool reflectorDeleted = false;
    creatorDeleted = false;
    EXPECT_FALSE(registerReflector(id, 4, new WatchedReflector(&reflectorDeleted), new WatchedCreator(&creatorDeleted)));
    EXPECT_TRUE(reflectorDeleted);
    EXPECT_TRUE(creatorDeleted);
  }
  EXPECT_EQ(TypeTable::getElementCount(), elements);
  EXPECT_EQ(TypeTable::getLastTypeId(), beyond - 1);
}

TEST(TypeTable, RegisterValueTypeStoresNameSizeAndCreator) {
  bool deleted = false;
  const uint32 id = TypeTable::newTypeId();
  auto* creator = new WatchedCreator(&deleted);
  EXPECT_TRUE(registerValueType(id, "value", 8, creator));
  TypeTable::Entry* entry = TypeTable::getEntry(id);
  EXPECT_EQ(entry->name, "value");
  EXPECT_EQ(entry->instanceSize, 8u);
  // On success the entry holds the very pointer passed in, without cloning it.
  EXPECT_EQ(entry->valueCreator, creator);
  EXPECT_FALSE(deleted);
}

TEST(TypeRepository, KeepsRecordsInOrder) {
  TypeRepository repository;
  int marker = 0;
  // Adding 5 before 3 shows that records are not sorted by identifier, and null data is accepted.
  repository.add(5, nullptr);
  repository.add(3, &marker);
  ASSERT_EQ(repository.getRecords().size(), 2u);
  EXPECT_EQ(repository.getRecords()[0].typeId, 5u);
  EXPECT_EQ(repository.getRecords()[1].typeId, 3u);
  EXPECT_EQ(repository.getRecords()[1].data, &marker);
}
