// Reflected entities: the domain's record of one registered class, and the
// entity link inside every object.
#pragma once

#include "foundation/name_index.h"
#include "toolkits/reflection/reflectedtype.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Malvor {
namespace Nev {

class ReflectedEntity;

// The part of every domain object that links it to its entity.
class ReflectBase {
 public:
  virtual ~ReflectBase() {}
  virtual void setReflectedEntity(ReflectedEntity* newEntity) { entity = newEntity; }

  ReflectedEntity* getReflectedEntity() const { return entity; }
  static void bindEntity(ReflectBase* base, ReflectedEntity* entity) { base->setReflectedEntity(entity); }

 private:
  ReflectedEntity* entity = nullptr;  // not owned
};

// id: the registration index in the domain; name: the class's reflected name.
class ReflectedEntity : public Reflected {
 public:
  explicit ReflectedEntity(IReflectedType* type) : type(type) {}

  IReflectedType* getReflectedType() const { return type; }
  bool isA(uint32 typeId) const { return type && type->isA(typeId); }

  // The class's default object (its root part), kept alive by the
  // registration until process exit.
  void* getPrototype() const { return prototype; }
  void setPrototype(void* object) { prototype = object; }

  const void* toRootAddress(const void* const& object) const {
    return static_cast<const char*>(object) + rootOffset;
  }
  int64 getRootOffset() const { return rootOffset; }
  void setRootOffset(int64 offset) { rootOffset = offset; }
  uint32 getRootTypeId() const { return rootTypeId; }
  void setRootTypeId(uint32 id) { rootTypeId = id; }

 private:
  int64 rootOffset = 0;
  uint32 rootTypeId = 0;
  IReflectedType* type;  // not owned
  void* prototype = nullptr;  // not owned
};

// The entities of a domain in registration order. Name lookups find the
// last entity added under a name.
class ReflectedEntities {
 public:
  using const_iterator = std::vector<ReflectedEntity*>::const_iterator;

  ReflectedEntities() = default;
  ReflectedEntities(const ReflectedEntities&) = delete;
  ReflectedEntities& operator=(const ReflectedEntities&) = delete;
  ~ReflectedEntities();

  // A new entity numbered by the current count and named by the type; not
  // added yet (add it or delete it).
  ReflectedEntity* create(IReflectedType* type) const;
  // Takes ownership.
  void add(ReflectedEntity* entity);
  ReflectedEntity* createAndAdd(IReflectedType* type);

  ReflectedEntity* findByName(std::string_view name) const;
  ReflectedEntity* findById(uint32 id) const;
  bool hasName(std::string_view name) const { return byName.find(name) != nullptr; }
  // index must be below getCount.
  ReflectedEntity* at(uint32 index) const { return entities[index]; }
  uint32 getCount() const { return uint32(entities.size()); }
  bool isEmpty() const { return entities.empty(); }
  void getBegin(const_iterator& out) const { out = entities.begin(); }
  void getEnd(const_iterator& out) const { out = entities.end(); }

 private:
  std::vector<ReflectedEntity*> entities;
  std::map<uint32, ReflectedEntity*> byId;
  // Readers look up every element name here.
  Core::NameIndex<ReflectedEntity*> byName;
};

}  // namespace Nev
}  // namespace Malvor
