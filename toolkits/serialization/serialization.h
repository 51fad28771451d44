// A serialization format: one value serializer per value type, and for every
// entity of a domain the serializer of each of its fields by name.
#pragma once

#include "foundation/name_index.h"
#include "toolkits/reflection/entity.h"
#include "toolkits/reflection/field.h"
#include "toolkits/reflection/objectcreator.h"
#include "toolkits/serialization/ivalueserializer.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Malvor {
namespace Wex {

// T is the domain's object base.
template <class T, class In = Core::StringView, class Out = Core::String>
class Serialization {
 public:
  // The domain's object base, for the archives over this format.
  using ObjectType = T;
  using ValueSerializer = IValueSerializer<In, Out>;
  // Field name -> serializer; null for a field whose type has none.
  using FieldSerializerMap = std::map<std::string, ValueSerializer*>;
  // Where an attribute of an entity's element is read to: the field its name
  // finds (null for none) and the serializer of the field map (null for
  // none). One entry per name of the entity's field map.
  struct AttributeTarget {
    Nev::IField* field;
    ValueSerializer* serializer;
  };
  using AttributeTargets = Core::NameIndex<AttributeTarget>;

  // An entity's resolved fields, each with its serializer (or null).
  class EntitySerializer {
   public:
    explicit EntitySerializer(Nev::ReflectedEntity* entity) : entity(entity) {}

    bool init(Serialization& format) {
      fields.clear();
      const FieldSerializerMap* map = format.getFieldSerializers(entity->getId());
      Nev::IReflectedType* type = entity->getReflectedType();
      if (!map || !type) return false;
      for (Nev::IField* field : type->getFields()) {
        auto found = map->find(field->getName());
        fields.emplace_back(field, found == map->end() ? nullptr : found->second);
      }
      return true;
    }

    Nev::ReflectedEntity* getEntity() const { return entity; }
    const std::vector<std::pair<Nev::IField*, ValueSerializer*>>& getFields() const { return fields; }

   private:
    Nev::ReflectedEntity* entity;
    std::vector<std::pair<Nev::IField*, ValueSerializer*>> fields;
  };

  Serialization() = default;
  Serialization(const Serialization&) = delete;
  Serialization& operator=(const Serialization&) = delete;
  virtual ~Serialization() {}

  // Registers the format's value serializers (the concrete format's own).
  virtual void registerValueSerializers() = 0;
  // Called last in the set-up; nothing to do here.
  virtual void initModules() {}
  // The serializer of a reference field's list of elements served by inner;
  // this base format makes none.
  virtual std::shared_ptr<ValueSerializer> makeReferenceSerializer(ValueSerializer* inner, uint32 typeId) {
    return nullptr;
  }
  // Option bits of the format; no format of this library sets any.
  virtual uint32 queryOptions() const { return 0; }

  // Adds a ValueSerializerProxy of S, which serves S's value type from now
  // on (an earlier serializer of that type stays alive but is no longer
  // found).
  template <class S>
  void registerValueSerializer() {
    std::shared_ptr<ValueSerializer> serializer = std::make_shared<ValueSerializerProxy<S, In, Out>>();
    valueSerializers.push_back(serializer);
    serializerByType[serializer->getTypeId()] = serializer.get();
  }

  void setOwner(Nev::IObjectCreator<T>* creator) { owner = creator; }
  Nev::IObjectCreator<T>* getOwner() const { return owner; }

  // Builds the field maps and entity serializers for every entity of the
  // owner, in the owner's order.
  void init() {
    if (!owner) return;
    Nev::ReflectedEntities& entities = owner->getEntities();
    for (uint32 i = 0; i < entities.getCount(); ++i) buildFieldSerializerMap(entities.at(i));
    for (uint32 i = 0; i < entities.getCount(); ++i) {
      Nev::ReflectedEntity* entity = entities.at(i);
      auto serializer = std::make_shared<EntitySerializer>(entity);
      serializer->init(*this);
      entitySerializers.push_back(serializer);
      entitySerializerById[entity->getId()] = serializer.get();
    }
  }

  // Also resolves the entity's attribute names once, for readers.
  void buildFieldSerializerMap(Nev::ReflectedEntity* entity) {
    FieldSerializerMap map;
    AttributeTargets targets;
    if (Nev::IReflectedType* type = entity->getReflectedType()) {
      for (Nev::IField* field : type->getFields()) map[field->getName()] = serializerForField(*field);
      for (const auto& [name, serializer] : map) targets.set(name, AttributeTarget{type->findField(name), serializer});
    }
    const uint32 id = entity->getId();
    fieldSerializers[id] = std::move(map);
    if (attributeTargetsById.size() <= id) attributeTargetsById.resize(size_t(id) + 1);
    attributeTargetsById[id] = std::make_unique<AttributeTargets>(std::move(targets));
  }

  // The serializer of a value type, or null.
  ValueSerializer* getSerializer(uint32 typeId) const {
    auto found = serializerByType.find(typeId);
    return found == serializerByType.end() ? nullptr : found->second;
  }
  // The field map of an entity, or null for an entity the format does not
  // know.
  const FieldSerializerMap* getFieldSerializers(uint32 entityId) const {
    auto found = fieldSerializers.find(entityId);
    return found == fieldSerializers.end() ? nullptr : &found->second;
  }
  // The attribute targets of an entity, or null for an entity the format
  // does not know.
  const AttributeTargets* getAttributeTargets(uint32 entityId) const {
    return entityId < attributeTargetsById.size() ? attributeTargetsById[entityId].get() : nullptr;
  }
  // The serializer of one field of an entity; null when the entity or the
  // field is unknown or the field's type has no serializer.
  ValueSerializer* findFieldSerializer(uint32 entityId, const std::string& fieldName) const {
    const FieldSerializerMap* map = getFieldSerializers(entityId);
    if (!map) return nullptr;
    auto found = map->find(fieldName);
    return found == map->end() ? nullptr : found->second;
  }
  EntitySerializer* getEntitySerializer(uint32 entityId) const {
    auto found = entitySerializerById.find(entityId);
    return found == entitySerializerById.end() ? nullptr : found->second;
  }
  const std::vector<std::shared_ptr<ValueSerializer>>& getValueSerializers() const { return valueSerializers; }

 private:
  ValueSerializer* serializerForField(const Nev::IField& field) {
    if (ValueSerializer* serializer = getSerializer(field.getTypeId())) return serializer;
    if (!field.isReference()) return nullptr;
    std::shared_ptr<ValueSerializer> made =
        makeReferenceSerializer(getSerializer(field.getReferencedTypeId()), field.getTypeId());
    if (!made) return nullptr;
    valueSerializers.push_back(made);
    serializerByType[field.getTypeId()] = made.get();
    return made.get();
  }

  Nev::IObjectCreator<T>* owner = nullptr;
  std::vector<std::shared_ptr<ValueSerializer>> valueSerializers;
  std::vector<std::shared_ptr<EntitySerializer>> entitySerializers;
  std::map<uint32, ValueSerializer*> serializerByType;
  std::map<uint32, FieldSerializerMap> fieldSerializers;
  std::vector<std::unique_ptr<AttributeTargets>> attributeTargetsById;  // by entity id
  std::map<uint32, EntitySerializer*> entitySerializerById;
};

}  // namespace Wex
}  // namespace Malvor
