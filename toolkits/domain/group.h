// Groups: domain objects that own an ordered list of items, reflected as
// "pol::group" with one unnamed list aggregate over the items.
#pragma once

#include "toolkits/domain/domainmodel.h"
#include "toolkits/reflection/listaggregate.h"
#include "toolkits/reflection/reflector.h"

#include <utility>

namespace Malvor {
namespace Pol {

// Items are recognised by their id: an entry matches an item when it is not
// null and has the item's id, or, for a null item, when it is null itself.
template <class T>
class IGroup {
 public:
  struct RemoveResult {
    bool found;
    uint32 index;
  };

  virtual ~IGroup() {}
  // Stores item at the end and makes the group its parent; answers the
  // stored slot, or a null slot (nothing added, no parent set) when the
  // items cannot grow.
  virtual IPtr<T>& add(IPtr<T> item) = 0;
  // The same at index (up to the count); a null slot for an index beyond it.
  virtual IPtr<T>& insert(uint32 index, IPtr<T> item) = 0;
  // Takes out the item at index; null for an index beyond the count.
  virtual IPtr<T> removeAt(uint32 index) = 0;
  // Takes out the first item with that id; null when none has it.
  virtual IPtr<T> removeById(uint64 id) = 0;
  // Takes out the first entry matching item; the parent of the entry taken
  // out is cleared.
  virtual RemoveResult remove(const IPtr<T>& item) = 0;
  // Puts newItem in place of the first entry matching oldItem; false when
  // none matches.
  virtual bool replace(const IPtr<T>& oldItem, IPtr<T> newItem) = 0;
  virtual void clear() = 0;
  virtual Nev::ItemVector<T>& getItems() = 0;
  virtual const Nev::ItemVector<T>& getItems() const = 0;
  virtual uint32 getCount() const = 0;
  // Null for an empty group.
  virtual IPtr<T>* begin() = 0;
  virtual const IPtr<T>* begin() const = 0;
  virtual IPtr<T>* end() = 0;
  virtual const IPtr<T>* end() const = 0;
};

template <class T, class Root, int Flags = 0>
class Group : public Root, public IGroup<T> {
 public:
  using RemoveResult = typename IGroup<T>::RemoveResult;
  class Reflector;

  uint32 getTypeId() const override { return Nev::typeIdOf<Group>(); }

  IPtr<T>& add(IPtr<T> item) override { return insert(getCount(), std::move(item)); }

  IPtr<T>& insert(uint32 index, IPtr<T> item) override {
    T* added = item.get();
    if (index > getCount() || !items.insert(index, std::move(item))) return noItem();
    setParent(added);
    return items[index];
  }

  IPtr<T> removeAt(uint32 index) override {
    if (index >= getCount()) return IPtr<T>();
    IPtr<T> taken = items[index];
    items.erase(index);
    clearParent(taken.get());
    return taken;
  }

  IPtr<T> removeById(uint64 id) override {
    for (uint32 i = 0; i < getCount(); ++i)
      if (items[i] && items[i]->id == id) return removeAt(i);
    return IPtr<T>();
  }

  RemoveResult remove(const IPtr<T>& item) override {
    const uint32 index = find(item);
    if (index == kNotFound) return RemoveResult{false, 0};
    removeAt(index);
    return RemoveResult{true, index};
  }

  bool replace(const IPtr<T>& oldItem, IPtr<T> newItem) override {
    const uint32 index = find(oldItem);
    if (index == kNotFound) return false;
    IPtr<T> taken = items[index];
    if (taken.get() != newItem.get()) items[index] = newItem;
    clearParent(taken.get());
    setParent(newItem.get());
    return true;
  }

  void clear() override {
    for (IPtr<T>& item : items) clearParent(item.get());
    items.clear();
  }

  Nev::ItemVector<T>& getItems() override { return items; }
  const Nev::ItemVector<T>& getItems() const override { return items; }
  uint32 getCount() const override { return uint32(items.count()); }
  IPtr<T>* begin() override { return items.empty() ? nullptr : items.begin(); }
  const IPtr<T>* begin() const override { return items.empty() ? nullptr : items.begin(); }
  IPtr<T>* end() override { return items.empty() ? nullptr : items.end(); }
  const IPtr<T>* end() const override { return items.empty() ? nullptr : items.end(); }

 private:
  static constexpr uint32 kNotFound = 0xFFFFFFFFu;

  uint32 find(const IPtr<T>& item) const {
    for (uint32 i = 0; i < getCount(); ++i) {
      const IPtr<T>& entry = items[i];
      if (!item ? !entry : (entry && entry->id == item->id)) return i;
    }
    return kNotFound;
  }

  // The slot answered when nothing was stored; reset on every use so that
  // what a caller wrote into it earlier does not leak into the next answer.
  static IPtr<T>& noItem() {
    static thread_local IPtr<T> none;
    none.reset();
    return none;
  }

  Root* self() { return static_cast<Root*>(this); }
  void setParent(T* item) {
    if (IDomainModel<Root>* model = getPublishedDomain<Root>())
      model->getParentPolicy()->setParent(self(), item);
    else
      Nev::ParentPointerPolicy::setParent<Root>(self(), item);
  }
  void clearParent(T* item) {
    if (IDomainModel<Root>* model = getPublishedDomain<Root>())
      model->getParentPolicy()->clearParent(self(), item);
    else
      Nev::ParentPointerPolicy::clearParent<Root>(self(), item);
  }

 public:
  Nev::ItemVector<T> items;
};

template <class T, class Root, int Flags>
struct GroupDeclarationOf {
  static void declare(Nev::TypeBuilder& builder) {
    using G = Group<T, Root, Flags>;
    builder.setName("pol::group");
    builder.addBase(Nev::reflectedTypeOf<Root>(), Nev::baseOffsetOf<G, Root>());
    builder.addAggregate(new Nev::Aggregates::ListAggregate<G, Nev::ItemVector<T>>("", Nev::memberOffset(&G::items)));
  }
};

template <class T, class Root, int Flags>
class Group<T, Root, Flags>::Reflector
    : public Nev::DefaultReflectorImpl<Group<T, Root, Flags>, GroupDeclarationOf<T, Root, Flags>> {};

}  // namespace Pol
}  // namespace Malvor
