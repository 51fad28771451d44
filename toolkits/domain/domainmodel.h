// The domain model: registers a domain's classes with their entities,
// prototypes and creators, and creates objects by entity or by name.
#pragma once

#include "toolkits/reflection/entity.h"
#include "toolkits/reflection/identityreflector.h"
#include "toolkits/reflection/objectcreator.h"
#include "toolkits/reflection/reflector.h"
#include "toolkits/reflection/typetable.h"
#include "toolkits/reflection/valuetypes.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Malvor {
namespace Pol {

template <class T>
using Creator = std::function<T*()>;

template <class T>
class IEntityFactory {
 public:
  virtual ~IEntityFactory() {}
  // A new object from the creator of entityId; null when it has none.
  virtual T* create(uint32 entityId) = 0;
  virtual bool hasCreator(uint32 entityId) = 0;
  // Stores creator for entityId, replacing an earlier one.
  virtual void registerCreator(uint32 entityId, Creator<T> creator) = 0;
};

template <class T>
class EntityFactory : public IEntityFactory<T> {
 public:
  T* create(uint32 entityId) override {
    const Creator<T>* creator = nullptr;
    if (entityId < byId.size()) {
      creator = byId[entityId];
    } else {
      auto found = creators.find(entityId);
      if (found != creators.end()) creator = &found->second;
    }
    return creator && *creator ? (*creator)() : nullptr;
  }
  bool hasCreator(uint32 entityId) override { return creators.count(entityId) != 0; }
  void registerCreator(uint32 entityId, Creator<T> creator) override {
    Creator<T>& stored = creators[entityId];
    stored = std::move(creator);
    if (entityId >= kMaxIndexed) return;
    if (byId.size() <= entityId) byId.resize(size_t(entityId) + 1, nullptr);
    byId[entityId] = &stored;
  }

 private:
  // Entity ids count the registrations, so the ones in use are small: those
  // are found by index (a reader creates an object per element).
  static constexpr uint32 kMaxIndexed = 4096;

  std::map<uint32, Creator<T>> creators;
  std::vector<const Creator<T>*> byId;  // into creators; null where none is registered
};

template <class T>
class IDomainFactory {
 public:
  virtual ~IDomainFactory() {}
  virtual IEntityFactory<T>* createEntityFactory() = 0;
};

template <class T>
class DefaultDomainFactory : public IDomainFactory<T> {
 public:
  IEntityFactory<T>* createEntityFactory() override { return new EntityFactory<T>(); }
};

template <class T>
class IDomainModel {
 public:
  virtual ~IDomainModel() {}
  virtual Nev::IParentPolicy<T>* getParentPolicy() = 0;
  virtual Nev::IObjectCreator<T>* getObjectCreator() = 0;
  // Supplied by the concrete domain: registers its classes.
  virtual void initialize() = 0;
  virtual void ensureBuiltinValueTypes() = 0;
  virtual IDomainFactory<T>* createDomainFactory() = 0;
};

namespace Detail {
template <class T>
std::atomic<IDomainModel<T>*>& publishedDomainSlot() {
  static std::atomic<IDomainModel<T>*> slot{nullptr};
  return slot;
}
}  // namespace Detail

// The process-wide domain of root class T, once published; null before.
template <class T>
IDomainModel<T>* getPublishedDomain() {
  return Detail::publishedDomainSlot<T>().load();
}

template <class T>
class DomainModel : public IDomainModel<T>, public Nev::IObjectCreator<T> {
 public:
  DomainModel() : parentPolicy(new Nev::Detail::ParentPolicyAdapter<T>()) {}
  DomainModel(const DomainModel&) = delete;
  DomainModel& operator=(const DomainModel&) = delete;
  ~DomainModel() override {
    if (getPublishedDomain<T>() == this) Detail::publishedDomainSlot<T>().store(nullptr);
    delete entityFactory;
    entityFactory = nullptr;
    // The type repository and the entities go with the members, then the
    // policy.
  }

  // Completes the construction: the entity factory, the built-in value
  // types, the concrete domain's classes; then publishes the model as the
  // process-wide domain of T.
  void setUp() {
    IDomainFactory<T>* domainFactory = this->createDomainFactory();
    setEntityFactory(domainFactory ? domainFactory->createEntityFactory() : nullptr);
    delete domainFactory;
    this->ensureBuiltinValueTypes();
    this->initialize();
    Detail::publishedDomainSlot<T>().store(this);
  }

  Nev::IParentPolicy<T>* getParentPolicy() override { return parentPolicy.get(); }
  Nev::IObjectCreator<T>* getObjectCreator() override { return this; }
  void ensureBuiltinValueTypes() override { Nev::ensureBuiltinValueTypes(); }
  IDomainFactory<T>* createDomainFactory() override { return new DefaultDomainFactory<T>(); }

  T* create(Nev::ReflectedEntity* entity) override {
    if (!entity || !entityFactory) return nullptr;
    T* object = entityFactory->create(entity->getId());
    if (object) Nev::ReflectBase::bindEntity(object, entity);
    return object;
  }
  Nev::ReflectedEntities& getEntities() override { return entities; }

  // A new object (count 1, owned by the caller) of the class registered last
  // under typeName; null for an unknown name or a class without creator.
  T* createByName(const std::string& typeName) { return create(entities.findByName(typeName)); }

  IEntityFactory<T>* getEntityFactory() const { return entityFactory; }
  void setEntityFactory(IEntityFactory<T>* factory) {
    delete entityFactory;
    entityFactory = factory;
  }
  Nev::TypeRepository& getTypeRepository() { return typeRepository; }

  // The first class registered becomes the root; every later one must
  // derive from it.
  bool canRegisterType(Nev::IReflectedType* type) const {
    if (!type) return false;
    if (entities.isEmpty()) return !type->cannotBeRoot();
    Nev::IReflectedType* root = entities.at(0)->getReflectedType();
    return root && type->isA(root->getId());
  }

  // Registers class C (reflector, entity, prototype, creator). False when the
  // domain refuses C; nothing is added then.
  template <class C>
  bool registerClass(Creator<T> creator = [] { return static_cast<T*>(new C()); }) {
    Nev::IReflectedType* type = declareClass<C>();
    if (!canRegisterType(type)) return false;
    typeRepository.add(type->getId(), nullptr);
    Nev::ReflectedEntity* entity = entities.create(type);
    static const IPtr<T> prototype(creator ? creator() : nullptr);
    entity->setPrototype(prototype.get());
    if (prototype) Nev::ReflectBase::bindEntity(prototype.get(), entity);
    entity->setRootTypeId(Nev::typeIdOf<T>());
    entity->setRootOffset(0);
    entities.add(entity);
    if (entityFactory) entityFactory->registerCreator(entity->getId(), std::move(creator));
    return true;
  }

  // Registers an abstract class: an entity without prototype or creator.
  template <class C>
  bool registerAbstractClass() {
    Nev::IReflectedType* type = declareClass<C>();
    if (!canRegisterType(type)) return false;
    typeRepository.add(type->getId(), nullptr);
    entities.createAndAdd(type);
    return true;
  }

 private:
  // C's resolved type, its reflector registered first. The type table's
  // name of C is filled here too, so that later lookups from any thread
  // only read the table.
  template <class C>
  static Nev::IReflectedType* declareClass() {
    Nev::ensureReflector<C>();
    const uint32 id = Nev::typeIdOf<C>();
    Nev::IReflectedType* type = Nev::TypeTable::getReflectedType(id);
    Nev::TypeTable::getTypeName(id);
    return type;
  }

  std::unique_ptr<Nev::IParentPolicy<T>> parentPolicy;
  Nev::ReflectedEntities entities;
  IEntityFactory<T>* entityFactory = nullptr;  // owned
  Nev::TypeRepository typeRepository;
};

}  // namespace Pol
}  // namespace Malvor
