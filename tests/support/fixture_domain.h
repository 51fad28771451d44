// A small domain of the tests' own: a root class, a derived class with an
// embedded struct and a second base at a non-zero offset, a group and a
// class with a single aggregate.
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
};

class Domain : public Pol::DomainModel<Node> {
 public:
  // The domain, built and published on first use.
  static Domain& instance();
  void initialize() override;
};

// Counts live fixture objects, so that tests can see every object go.
int32 liveObjects();

}  // namespace Fx
}  // namespace TestSupport

namespace Nev {
template <>
struct TypeRegistration<TestSupport::Fx::Extent> {
  static void ensure();
};
}  // namespace Nev
}  // namespace Malvor
