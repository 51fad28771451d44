// How the walkers and the XML archive reach the aggregates of an object's
// class: a view over the class's resolved aggregates, handed out by the
// provider installed for the domain's root class.
#pragma once

#include "toolkits/reflection/aggregate.h"
#include "toolkits/reflection/reflectedtype.h"

#include <atomic>

namespace Malvor {
namespace Nev {

template <class T>
class AggregateList {
 public:
  AggregateList() = default;
  explicit AggregateList(const IReflectedType* type) : type(type) {}
  virtual ~AggregateList() {}
  // The address of the resolved aggregate entry at index (below getCount).
  virtual IAnyAggregate* const* at(uint32 index) const { return type->getAggregateAt(index); }

  uint32 getCount() const { return type ? type->getAggregateCount() : 0; }
  IAggregate<T>* getAggregate(uint32 index) const { return static_cast<IAggregate<T>*>(*at(index)); }
  const IReflectedType* getType() const { return type; }
  void setType(const IReflectedType* newType) { type = newType; }

 private:
  const IReflectedType* type = nullptr;
};

template <class T>
class IAggregatesProvider {
 public:
  virtual ~IAggregatesProvider() {}
  virtual AggregateList<T>& getAggregates(AggregateList<T>& out, const IReflectedType* type) const = 0;
};

namespace Aggregates {

template <class T>
class Provider : public IAggregatesProvider<T> {
 public:
  AggregateList<T>& getAggregates(AggregateList<T>& out, const IReflectedType* type) const override {
    out.setType(type);
    return out;
  }
};

namespace Detail {
template <class T>
std::atomic<IAggregatesProvider<T>*>& installedProvider() {
  static std::atomic<IAggregatesProvider<T>*> provider{nullptr};
  return provider;
}
}  // namespace Detail

// Installs the process-wide provider for root class T (not owned; it must
// outlive its use). Returns the previous one.
template <class T>
IAggregatesProvider<T>* installProvider(IAggregatesProvider<T>* provider) {
  return Detail::installedProvider<T>().exchange(provider);
}

// The installed provider, or a plain view over the type's aggregates when
// none is installed.
template <class T>
const IAggregatesProvider<T>& getProvider() {
  static const Provider<T> fallback;
  const IAggregatesProvider<T>* provider = Detail::installedProvider<T>().load();
  return provider ? *provider : static_cast<const IAggregatesProvider<T>&>(fallback);
}

}  // namespace Aggregates
}  // namespace Nev
}  // namespace Malvor
