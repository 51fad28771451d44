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

struct NodeDeclaration {
  static void declare(Nev::TypeBuilder& b) {
    b.setName("node");
    b.addBase(Nev::reflectedTypeOf<Pol::Object<Domain, Nev::OwnedObjectScheme<Node>>>(), 0);
    Nev::addStructField<Node, int32>(b, "weight", Nev::memberOffset(&Node::weight), Nev::kEmbedUnderOwnNames, false);
  }
};
class Node::Reflector : public Nev::DefaultReflectorImpl<Node, NodeDeclaration> {};

struct ExtentDeclaration {
  static void declare(Nev::TypeBuilder& b) {
    b.setName("extent");
    Nev::addStructField<Extent, double>(b, "width", Nev::memberOffset(&Extent::width), Nev::kEmbedUnderOwnNames, false);
    Nev::addStructField<Extent, double>(b, "height", Nev::memberOffset(&Extent::height), Nev::kEmbedUnderOwnNames, false);
  }
};
class Extent::Reflector : public Nev::DefaultReflectorImpl<Extent, ExtentDeclaration> {};

struct TagDeclaration {
  static void declare(Nev::TypeBuilder& b) {
    b.setName("tag");
    Nev::addStructField<Tag, uint32>(b, "code", Nev::memberOffset(&Tag::code), Nev::kEmbedUnderOwnNames, false);
    Nev::addStructField<Tag, Core::String>(b, "label", Nev::memberOffset(&Tag::label), Nev::kEmbedUnderOwnNames, true);
  }
};
class Tag::Reflector : public Nev::DefaultReflectorImpl<Tag, TagDeclaration> {};

struct ShapeDeclaration {
  static void declare(Nev::TypeBuilder& b) {
    b.setName("shape");
    b.addBase(Nev::reflectedTypeOf<Node>(), Nev::baseOffsetOf<Shape, Node>());
    b.addBase(Nev::reflectedTypeOf<Tag>(), Nev::baseOffsetOf<Shape, Tag>());
    Nev::addStructField<Shape, Extent>(b, "extent", Nev::memberOffset(&Shape::extent), Nev::kEmbedUnderOwnNames, false);
    Nev::addStructField<Shape, Extent>(b, "margin", Nev::memberOffset(&Shape::margin), Nev::kEmbedUnderMemberName,
                                       false);
    Nev::addStructField<Shape, Core::String>(b, "title", Nev::memberOffset(&Shape::title), Nev::kEmbedUnderOwnNames,
                                             false);
  }
};
class Shape::Reflector : public Nev::DefaultReflectorImpl<Shape, ShapeDeclaration> {};

struct LayerDeclaration {
  static void declare(Nev::TypeBuilder& b) {
    b.setName("layer");
    b.addBase(Nev::reflectedTypeOf<Pol::Group<Node, Node>>(), 0);
  }
};
class Layer::Reflector : public Nev::DefaultReflectorImpl<Layer, LayerDeclaration> {};

struct HolderDeclaration {
  static void declare(Nev::TypeBuilder& b) {
    b.setName("holder");
    b.addBase(Nev::reflectedTypeOf<Node>(), 0);
    b.addAggregate(new Nev::Aggregates::SingleAggregate<Holder, IPtr<Node>>("single", Nev::memberOffset(&Holder::single)));
    b.addAggregate(new Nev::Aggregates::ListAggregate<Holder, Structures::ArrayList<IPtr<Node>>>(
        "extras", Nev::memberOffset(&Holder::extras)));
  }
};
class Holder::Reflector : public Nev::DefaultReflectorImpl<Holder, HolderDeclaration> {};

Domain& Domain::instance() {
  static Domain domain;
  static const bool built = (domain.setUp(), true);
  (void)built;
  return domain;
}

void Domain::initialize() {
  registerClass<Node>();
  registerClass<Shape>();
  registerClass<Layer>();
  registerClass<Holder>();
}

}  // namespace Fx
}  // namespace TestSupport

namespace Nev {
void TypeRegistration<TestSupport::Fx::Extent>::ensure() {
  using TestSupport::Fx::Extent;
  const uint32 id = typeIdOf<Extent>();
  if (TypeTable::isUnregistered(id))
    registerReflector(id, uint32(sizeof(Extent)), new Extent::Reflector(), new ValueCreator<Extent>());
}
}  // namespace Nev
}  // namespace Malvor
