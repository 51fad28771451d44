// The archive's object handler: puts each child read into the first fitting
// aggregate of its parent, the aggregates filled in their order.
#pragma once

#include "toolkits/reflection/traversal.h"
#include "toolkits/serialization/xml_handlers.h"

#include <vector>

namespace Malvor {
namespace Wex {
namespace XML {

template <class T>
class ObjectHandler : public Core::ReferenceImpl<ObjectHandlerAdapter<T>, Core::PlainCounter> {
 public:
  // parent must be the innermost started object: its aggregates are the ones
  // on top. From the aggregate being filled on, the first with room whose
  // element class the child is takes it, and filling goes on there. A child
  // that only an earlier aggregate takes (a writer that put the lists in
  // another order) goes into the first of them with room, and filling stays
  // where it was. A child that none takes is dropped and moves nothing, so
  // what follows it still finds its place.
  bool compose(T* parent, T* child) override {
    if (states.empty() || !parent || !child || states.back().object != parent) return false;
    State& state = states.back();
    const uint32 count = state.aggregates.getCount();
    Nev::ReflectedEntity* entity = child->getReflectedEntity();
    if (count == 0 || !entity) return false;
    const uint32 from = state.current;
    for (uint32 i = from; i < count; ++i) {
      Nev::IAggregate<T>* aggregate = state.aggregates.getAggregate(i);
      if (!entity->isA(aggregate->getElementTypeId()) || hasNoRoom(*aggregate, parent)) continue;
      state.current = i;
      return aggregate->add(parent, IPtr<T>::share(child));
    }
    for (uint32 i = 0; i < from; ++i) {
      Nev::IAggregate<T>* aggregate = state.aggregates.getAggregate(i);
      if (entity->isA(aggregate->getElementTypeId()) && !hasNoRoom(*aggregate, parent))
        return aggregate->add(parent, IPtr<T>::share(child));
    }
    return false;
  }

  void objectStarted(T* object, const AttributeMap&) override {
    states.push_back(State{object, object ? Nev::Detail::aggregatesOf(*object) : Nev::AggregateList<T>(), 0});
  }

  // Only the innermost object's state goes.
  void objectEnded(T* object) override {
    if (!states.empty() && states.back().object == object) states.pop_back();
  }

  // The number of objects started and not yet ended.
  size_t depth() const { return states.size(); }

 private:
  static bool hasNoRoom(const Nev::IAggregate<T>& aggregate, T* parent) {
    return aggregate.getCount(parent) >= aggregate.getMaxCount();
  }

  struct State {
    T* object;  // borrowed: the reader holds it while it is open
    Nev::AggregateList<T> aggregates;
    uint32 current;
  };

  std::vector<State> states;
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
