// A small domain of the tests' own: a root class, a derived class with an
// embedded struct and a second base at a non-zero offset, a group, a class
// with a single aggregate, an abstract class (no prototype, no creator) and
// a class whose own field has the name of an inherited one.
#pragma once

#include "foundation/corestring.h"
#include "toolkits/domain/domainmodel.h"
#include "toolkits/domain/group.h"
#include "toolkits/domain/object.h"
#include "toolkits/reflection/listaggregate.h"
#include "toolkits/reflection/structfield.h"

namespace Malvor {
namespace TestSupport {
namespace Fx {

class Domain;

class Node : public Pol::Object<Domain, Nev::OwnedObjectScheme<Node>> {
 public:
  class Reflector;
  Node();
  Node(const Node&) = delete;
  ~Node() override;
  uint32 getTypeId() const override { return Nev::typeIdOf<Node>(); }

  int32 weight = 0;
};

// A reflected value struct, embedded in Shape.
struct Extent {
  class Reflector;
  bool operator==(const Extent& other) const { return width == other.width && height == other.height; }

  double width = 0;
  double height = 0;
};

// A reflected class that Shape derives from after Node, so that it lies at a
// non-zero offset inside Shape.
struct Tag {
  class Reflector;

  uint32 code = 7;
  Core::String label;
};

class Shape : public Node, public Tag {
 public:
  class Reflector;
  uint32 getTypeId() const override { return Nev::typeIdOf<Shape>(); }

  Extent extent;
  Extent margin;  // embedded under its member name: "margin-width"
  Core::String title;
};

class Layer : public Pol::Group<Node, Node> {
 public:
  class Reflector;
  uint32 getTypeId() const override { return Nev::typeIdOf<Layer>(); }
};

class Holder : public Node {
 public:
  class Reflector;
  uint32 getTypeId() const override { return Nev::typeIdOf<Holder>(); }

  IPtr<Node> single;
  Structures::ArrayList<IPtr<Node>> extras;
  IPtr<Shape> favourite;
};

// Registered without creator: the domain makes no object of it.
class Figure : public Node {
 public:
  class Reflector;
  uint32 getTypeId() const override { return Nev::typeIdOf<Figure>(); }
};

// Declares a field "weight" of its own beside the inherited one; name
// look-ups find this one.
class Twin : public Node {
 public:
  class Reflector;
  uint32 getTypeId() const override { return Nev::typeIdOf<Twin>(); }

  int32 ownWeight = 0;
};

class Domain : public Pol::DomainModel<Node> {
 public:
  // The domain, built and published on first use.
  static Domain& instance();
  void initialize() override;
};

// The declarations of the fixture's classes.
struct NodeDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("node");
    b.addBase(Nev::reflectedTypeOf<Pol::Object<Domain, Nev::OwnedObjectScheme<Node>>>(), 0);
    Nev::addStructField<Node, int32>(b, "weight", Nev::memberOffset(&Node::weight), Nev::kEmbedUnderOwnNames, false);
  }
};
class Node::Reflector : public Nev::DefaultReflectorImpl<Node, NodeDeclaration> {};

struct ExtentDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("extent");
    Nev::addStructField<Extent, double>(b, "width", Nev::memberOffset(&Extent::width), Nev::kEmbedUnderOwnNames, false);
    Nev::addStructField<Extent, double>(b, "height", Nev::memberOffset(&Extent::height), Nev::kEmbedUnderOwnNames, false);
  }
};
class Extent::Reflector : public Nev::DefaultReflectorImpl<Extent, ExtentDeclaration> {};

}  // namespace Fx
}  // namespace TestSupport

// Extent is a reflected value struct: it registers its reflector and a value
// creator before a field of it is declared.
namespace Nev {
template <>
struct TypeRegistration<TestSupport::Fx::Extent> {
  static void ensure() {
    using TestSupport::Fx::Extent;
    const uint32 id = typeIdOf<Extent>();
    if (TypeTable::isUnregistered(id))
      registerReflector(id, uint32(sizeof(Extent)), new Extent::Reflector(), new ValueCreator<Extent>());
  }
};
}  // namespace Nev

namespace TestSupport {
namespace Fx {

struct TagDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("tag");
    Nev::addStructField<Tag, uint32>(b, "code", Nev::memberOffset(&Tag::code), Nev::kEmbedUnderOwnNames, false);
    Nev::addStructField<Tag, Core::String>(b, "label", Nev::memberOffset(&Tag::label), Nev::kEmbedUnderOwnNames, true);
  }
};
class Tag::Reflector : public Nev::DefaultReflectorImpl<Tag, TagDeclaration> {};

struct ShapeDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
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
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("layer");
    b.addBase(Nev::reflectedTypeOf<Pol::Group<Node, Node>>(), 0);
  }
};
class Layer::Reflector : public Nev::DefaultReflectorImpl<Layer, LayerDeclaration> {};

struct HolderDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("holder");
    b.addBase(Nev::reflectedTypeOf<Node>(), 0);
    b.addAggregate(new Nev::Aggregates::SingleAggregate<Holder, IPtr<Node>>("single", Nev::memberOffset(&Holder::single)));
    b.addAggregate(new Nev::Aggregates::ListAggregate<Holder, Structures::ArrayList<IPtr<Node>>>(
        "extras", Nev::memberOffset(&Holder::extras)));
    b.addAggregate(
        new Nev::Aggregates::SingleAggregate<Holder, IPtr<Shape>>("favourite", Nev::memberOffset(&Holder::favourite)));
  }
};
class Holder::Reflector : public Nev::DefaultReflectorImpl<Holder, HolderDeclaration> {};

struct FigureDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("figure");
    b.addBase(Nev::reflectedTypeOf<Node>(), 0);
  }
};
class Figure::Reflector : public Nev::DefaultReflectorImpl<Figure, FigureDeclaration> {};

struct TwinDeclaration {
  static inline void declare(Nev::TypeBuilder& b) {
    b.setName("twin");
    b.addBase(Nev::reflectedTypeOf<Node>(), 0);
    Nev::addStructField<Twin, int32>(b, "weight", Nev::memberOffset(&Twin::ownWeight), Nev::kEmbedUnderOwnNames, false);
  }
};
class Twin::Reflector : public Nev::DefaultReflectorImpl<Twin, TwinDeclaration> {};

// Counts live fixture objects, so that tests can see every object go.
int32 liveObjects();

}  // namespace Fx
}  // namespace TestSupport

}  // namespace Malvor
