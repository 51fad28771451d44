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
  // on top. From the aggregate being filled on (moving once past it when it
  // is full), the first whose element class the child is takes it, and
  // filling goes on there; children that come after a later aggregate's are
  // therefore dropped, as is a child that no aggregate from there on takes.
  bool compose(T* parent, T* child) override {
    if (states.empty() || !parent || !child || states.back().object != parent) return false;
    State& state = states.back();
    const uint32 count = state.aggregates.getCount();
    Nev::ReflectedEntity* entity = child->getReflectedEntity();
    if (count == 0 || !entity) return false;
    Nev::IAggregate<T>* filling = state.aggregates.getAggregate(state.current);
    if (filling->getCount(parent) >= filling->getMaxCount()) {
      if (state.current + 1 >= count) return false;
      ++state.current;
    }
    for (uint32 i = state.current; i < count; ++i) {
      Nev::IAggregate<T>* aggregate = state.aggregates.getAggregate(i);
      if (!entity->isA(aggregate->getElementTypeId())) continue;
      state.current = i;
      return aggregate->add(parent, IPtr<T>::share(child));
    }
    state.current = count - 1;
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
