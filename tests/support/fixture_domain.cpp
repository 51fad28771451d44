/*
 * Counts live nodes and builds the fixture domain on first use, registering its classes.
 */
#include "tests/support/fixture_domain.h"

#include "toolkits/reflection/reflector.h"

#include <atomic>

namespace Malvor {
namespace TestSupport {
namespace Fx {

namespace {
std::atomic<int32> liveNodes{0};
}

Node::Node() { ++liveNodes; }
Node::~Node() { --liveNodes; }
int32 liveObjects() { return liveNodes.load(); }

Domain& Domain::instance() {
  static Domain domain;
  // The static initializer runs setUp() once, even when threads race here; later calls skip it.
  static const bool built = (domain.setUp(), true);
  (void)built;
  return domain;
}

void Domain::initialize() {
  registerClass<Node>();
  registerClass<Shape>();
  registerClass<Layer>();
  registerClass<Holder>();
  registerAbstractClass<Figure>();
  registerClass<Twin>();
}

}  // namespace Fx
}  // namespace TestSupport

}  // namespace Malvor
