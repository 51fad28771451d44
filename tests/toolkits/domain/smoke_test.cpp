/*
 * Fetches the fixture domain and checks that it holds four entities.
 */
#include "tests/support/fixture_domain.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::TestSupport;

TEST(DomainSmoke, Builds) {
  Fx::Domain& d = Fx::Domain::instance();
  EXPECT_EQ(d.getEntities().getCount(), 4u);
}
