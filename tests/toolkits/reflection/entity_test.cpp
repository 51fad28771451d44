/*
 * Checks the registry of reflected entities, where ids follow the order of adding and a name leads
 * to the latest entry, and the single entity, which shifts an object's address to its root part.
 */
#include "tests/support/fixture_domain.h"
#include "toolkits/reflection/entity.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Nev;

TEST(ReflectedEntities, LastRegistrationOfANameWins) {
  ReflectedType first, second;
  first.setName("same");
  second.setName("same");
  ReflectedEntities entities;
  EXPECT_TRUE(entities.isEmpty());
  ReflectedEntity* a = entities.createAndAdd(&first);
  ReflectedEntity* b = entities.create(&second);
  // Creating an entity does not register it; b counts, and gets its id, only through add below.
  EXPECT_EQ(entities.getCount(), 1u);
  entities.add(b);
  EXPECT_EQ(a->getId(), 0u);
  EXPECT_EQ(b->getId(), 1u);
  EXPECT_EQ(entities.findByName("same"), b);
  // The earlier entity of the same name loses the lookup by name but stays reachable by index and
  // id.
  EXPECT_EQ(entities.at(0), a);
  EXPECT_EQ(entities.at(1), b);
  EXPECT_EQ(entities.findById(0), a);
  EXPECT_TRUE(entities.hasName("same"));
  EXPECT_FALSE(entities.hasName("Same"));
  EXPECT_EQ(entities.findByName("Same"), nullptr);
  ReflectedEntities::const_iterator begin, end;
  entities.getBegin(begin);
  entities.getEnd(end);
  EXPECT_EQ(end - begin, 2);
  EXPECT_EQ(*begin, a);
}

TEST(ReflectedEntity, RootAddressAddsTheRootOffset) {
  ReflectedType type;
  type.setId(9);
  ReflectedEntity entity(&type);
  EXPECT_EQ(entity.getId(), 0u);
  EXPECT_EQ(entity.getName(), "");
  EXPECT_EQ(entity.getPrototype(), nullptr);
  char object[32];
  const void* at = object;
  EXPECT_EQ(entity.toRootAddress(at), object);
  entity.setRootOffset(8);
  EXPECT_EQ(entity.toRootAddress(at), object + 8);
  EXPECT_FALSE(entity.isA(9));  // the type is not resolved
  type.resolve(nullptr);
  // The entity answers through its type, whose own id is known to isA only after resolving.
  EXPECT_TRUE(entity.isA(9));
}
