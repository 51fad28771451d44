/*
 * Keeps a domain's entities in a vector that owns them and in two indexes, by id and by name, that
 * share its pointers.
 */
#include "toolkits/reflection/entity.h"

namespace Malvor {
namespace Nev {

ReflectedEntities::~ReflectedEntities() {
  for (ReflectedEntity* entity : entities) delete entity;
}

ReflectedEntity* ReflectedEntities::create(IReflectedType* type) const {
  auto* entity = new ReflectedEntity(type);
  // The count is the next free id only while each created entity is added before the next create;
  // a null type gives an empty name.
  entity->init(uint32(entities.size()), type ? type->getName() : std::string());
  return entity;
}

void ReflectedEntities::add(ReflectedEntity* entity) {
  entities.push_back(entity);
  byId[entity->getId()] = entity;
  byName.set(entity->getName(), entity);
}

ReflectedEntity* ReflectedEntities::createAndAdd(IReflectedType* type) {
  ReflectedEntity* entity = create(type);
  add(entity);
  return entity;
}

ReflectedEntity* ReflectedEntities::findByName(std::string_view name) const {
  ReflectedEntity* const* found = byName.find(name);
  return found ? *found : nullptr;
}

ReflectedEntity* ReflectedEntities::findById(uint32 id) const {
  auto found = byId.find(id);
  return found == byId.end() ? nullptr : found->second;
}

}  // namespace Nev
}  // namespace Malvor
