// Items: domain objects that carry one value struct, whose fields become
// fields of the item. Reflected as "pol::item".
#pragma once

#include "toolkits/reflection/reflector.h"
#include "toolkits/reflection/structfield.h"

namespace Malvor {
namespace Pol {

template <class D, class Root>
class Item : public Root {
 public:
  class Reflector;

  uint32 getTypeId() const override { return Nev::typeIdOf<Item>(); }

  D data{};
};

template <class D, class Root>
struct ItemDeclaration {
  static void declare(Nev::TypeBuilder& builder) {
    using I = Item<D, Root>;
    builder.setName("pol::item");
    builder.addBase(Nev::reflectedTypeOf<Root>(), Nev::baseOffsetOf<I, Root>());
    Nev::addStructField<I, D>(builder, "data", Nev::memberOffset(&I::data), Nev::kEmbedUnderOwnNames, false);
  }
};

template <class D, class Root>
class Item<D, Root>::Reflector : public Nev::DefaultReflectorImpl<Item<D, Root>, ItemDeclaration<D, Root>> {};

}  // namespace Pol
}  // namespace Malvor
