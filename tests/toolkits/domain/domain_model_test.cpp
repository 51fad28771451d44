/*
 * Tests how a domain registers reflected classes, creates objects from them and describes their
 * fields. Most tests use the shared fixture domain; those that register classes of their own build
 * a local one, which leaves the shared entity list as it is. Tests that look only at reflection
 * data still call Fx::Domain::instance() first, so that the registration has run.
 */
#include "tests/support/fixture_domain.h"
#include "toolkits/domain/item.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Nev;
namespace Fx = Malvor::TestSupport::Fx;

TEST(DomainModel, RegistersClassesInOrderWithPrototypesAndCreators) {
  Fx::Domain& domain = Fx::Domain::instance();
  EXPECT_EQ(Pol::getPublishedDomain<Fx::Node>(), &domain);
  ReflectedEntities& entities = domain.getEntities();
  const char* names[] = {"node", "shape", "layer", "holder", "figure", "twin"};
  // "figure", at index 4, is abstract: it keeps its id and name but has no prototype or creator,
  // and create gives null. The loop skips the remaining checks for it.
  const uint32 abstractIndex = 4;
  // Stops the test on a wrong count, as the loop indexes six entities.
  ASSERT_EQ(entities.getCount(), 6u);
  for (uint32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    ReflectedEntity* entity = entities.at(i);
    EXPECT_EQ(entity->getId(), i);
    EXPECT_EQ(entity->getName(), names[i]);
    EXPECT_EQ(entities.findByName(names[i]), entity);
    EXPECT_TRUE(entity->isA(typeIdOf<Fx::Node>()));
    if (i == abstractIndex) {
      EXPECT_EQ(entity->getPrototype(), nullptr);
      EXPECT_FALSE(domain.getEntityFactory()->hasCreator(i));
      EXPECT_EQ(domain.create(entity), nullptr);
      continue;
    }
    EXPECT_EQ(entity->getRootTypeId(), typeIdOf<Fx::Node>());
    EXPECT_EQ(entity->getRootOffset(), 0);
    ASSERT_NE(entity->getPrototype(), nullptr);
    auto* prototype = static_cast<Fx::Node*>(entity->getPrototype());
    // A prototype must name the entity it belongs to, just as a created object does.
    EXPECT_EQ(prototype->getReflectedEntity(), entity);
    EXPECT_EQ(prototype->getTypeId(), entity->getReflectedType()->getId());
    EXPECT_TRUE(domain.getEntityFactory()->hasCreator(i));
  }
  ASSERT_EQ(domain.getTypeRepository().getRecords().size(), 6u);
  EXPECT_EQ(domain.getTypeRepository().getRecords()[1].typeId, typeIdOf<Fx::Shape>());
  EXPECT_EQ(domain.getTypeRepository().getRecords()[1].data, nullptr);
}

TEST(DomainModel, CreatesByNameAndByEntity) {
  Fx::Domain& domain = Fx::Domain::instance();
  // Counted once the domain exists, so that objects made while setting it up do not look like
  // leaks.
  const int32 start = Fx::liveObjects();
  // Lookup is case-sensitive, and an unknown name gives null rather than an error.
  EXPECT_EQ(domain.createByName("Shape"), nullptr);
  EXPECT_EQ(domain.createByName("circle"), nullptr);
  IPtr<Fx::Node> shape(domain.createByName("shape"));
  ASSERT_NE(shape.get(), nullptr);
  // The smart pointer holds the sole reference, so resetting it destroys the object.
  EXPECT_EQ(shape->referenceCount(), 1);
  EXPECT_EQ(shape->getReflectedEntity(), domain.getEntities().findByName("shape"));
  EXPECT_EQ(shape->getTypeId(), typeIdOf<Fx::Shape>());
  ASSERT_NE(dynamic_cast<Fx::Shape*>(shape.get()), nullptr);
  EXPECT_EQ(static_cast<Fx::Shape*>(shape.get())->code, 7u);

  Nev::IObjectCreator<Fx::Node>* creator = domain.getObjectCreator();
  IPtr<Fx::Node> layer(creator->create(creator->getEntities().findByName("layer")));
  ASSERT_NE(layer.get(), nullptr);
  EXPECT_EQ(layer->getReflectedEntity()->getName(), "layer");
  EXPECT_EQ(creator->create(nullptr), nullptr);
  // Both pointers are released before the count is compared; at the end of the scope it would be
  // too late.
  shape.reset();
  layer.reset();
  EXPECT_EQ(Fx::liveObjects(), start);
}

// Registering Shape first makes it the root, so Layer, which does not derive from it, is refused.
// The refusal must leave nothing behind: no entity, no type record and no creator.
TEST(DomainModel, FirstClassBecomesTheRootAndOthersMustDeriveFromIt) {
  struct Other : Pol::DomainModel<Fx::Node> {
    void initialize() override {}
  } other;
  // The local domain's initialize does nothing, so the factory is set by hand before registration,
  // which stores creators in it.
  other.setEntityFactory(new Pol::EntityFactory<Fx::Node>());
  EXPECT_TRUE(other.registerClass<Fx::Shape>());
  EXPECT_FALSE(other.registerClass<Fx::Layer>());
  EXPECT_EQ(other.getEntities().getCount(), 1u);
  EXPECT_EQ(other.getTypeRepository().getRecords().size(), 1u);
  // Ids follow registration order from 0, so 1 is the id Layer would have been given.
  EXPECT_FALSE(other.getEntityFactory()->hasCreator(1));
  EXPECT_EQ(other.createByName("layer"), nullptr);
  EXPECT_EQ(Pol::getPublishedDomain<Fx::Node>() == &other, false);
}

// Adds a second entity called "node" by hand, described as derived from Shape. Looking the name up
// must then lead to the later entity and its creator, not to the class registered first.
TEST(DomainModel, SameNameRegisteredTwiceCreatesTheLaterClass) {
  struct Other : Pol::DomainModel<Fx::Node> {
    void initialize() override {}
  } other;
  other.setEntityFactory(new Pol::EntityFactory<Fx::Node>());
  ASSERT_TRUE(other.registerClass<Fx::Node>());
  ReflectedType renamed;
  renamed.setName("node");
  renamed.addBase(reflectedTypeOf<Fx::Shape>(), 0);
  renamed.resolve(nullptr);
  ReflectedEntity* entity = other.getEntities().create(&renamed);
  other.getEntities().add(entity);
  // Creators are stored by id, not by name, so the two entities with one name keep separate
  // creators.
  other.getEntityFactory()->registerCreator(entity->getId(), [] { return static_cast<Fx::Node*>(new Fx::Shape()); });
  IPtr<Fx::Node> made(other.createByName("node"));
  ASSERT_NE(made.get(), nullptr);
  EXPECT_NE(dynamic_cast<Fx::Shape*>(made.get()), nullptr);
  EXPECT_EQ(made->getReflectedEntity(), entity);
}

TEST(EntityFactory, CreatesThroughTheStoredCreator) {
  Pol::EntityFactory<Fx::Node> factory;
  EXPECT_EQ(factory.create(3), nullptr);
  EXPECT_FALSE(factory.hasCreator(3));
  factory.registerCreator(3, [] { return new Fx::Node(); });
  // A second creator under the same id replaces the first, so create(3) makes a Shape. Ids need
  // not be contiguous: 3 works in an otherwise empty factory.
  factory.registerCreator(3, [] { return static_cast<Fx::Node*>(new Fx::Shape()); });
  IPtr<Fx::Node> made(factory.create(3));
  EXPECT_NE(dynamic_cast<Fx::Shape*>(made.get()), nullptr);
}

TEST(Declarations, ToolkitClassesAreReflectedUnderTheirNames) {
  Fx::Domain::instance();
  using Root = Pol::Object<Fx::Domain, OwnedObjectScheme<Fx::Node>>;
  IReflectedType* object = reflectedTypeOf<Root>();
  EXPECT_EQ(object->getName(), "pol::object");
  ASSERT_EQ(object->getBases().size(), 1u);
  EXPECT_EQ(object->getBaseOffsets()[0], (baseOffsetOf<Root, IdentityBase<uint64>>()));
  // The identity base does not sit at the start of the object, so reaching its fields from an
  // object pointer takes this offset.
  EXPECT_NE(object->getBaseOffsets()[0], 0);
  IReflectedType* identity = object->getBases()[0];
  EXPECT_EQ(identity->getName(), "IdentityBase_uint64");
  EXPECT_EQ(TypeTable::getEntry(typeIdOf<IdentityBase<uint64>>())->instanceSize, 16u);
  EXPECT_NE(TypeTable::getEntry(typeIdOf<IdentityBase<uint64>>())->valueCreator, nullptr);
  ASSERT_EQ(identity->getFieldCount(), 1u);
  EXPECT_EQ(identity->getField(0)->getName(), "id");
  EXPECT_EQ(identity->getField(0)->getTypeId(), typeIdOf<uint64>());

  IReflectedType* group = reflectedTypeOf<Pol::Group<Fx::Node, Fx::Node>>();
  EXPECT_EQ(group->getName(), "pol::group");
  ASSERT_EQ(group->getOwnAggregateCount(), 1u);
  auto* items = static_cast<Nev::Aggregates::AggregateBase<Fx::Node>*>(group->getOwnAggregate(0));
  EXPECT_EQ(items->getName(), "");
  EXPECT_EQ(items->getMaxCount(), 0xFFFFFFFFu);
  EXPECT_TRUE(group->isA(typeIdOf<Fx::Node>()));
}

// The item's data member is embedded: its fields are found by name as if they were the item's own,
// while "data" itself is not found and appears only among the embedded fields.
TEST(Declarations, ItemDataBecomesFieldsOfTheItem) {
  Fx::Domain::instance();
  using Sheet = Pol::Item<Fx::Extent, Fx::Node>;
  IReflectedType* item = reflectedTypeOf<Sheet>();
  EXPECT_EQ(item->getName(), "pol::item");
  ASSERT_EQ(item->getEmbeddedFields().size(), 1u);
  EXPECT_EQ(item->getEmbeddedFields()[0]->getName(), "data");
  EXPECT_EQ(item->getEmbeddedFields()[0]->getEmbeddingKind(), 2u);
  IPtr<Sheet> sheet(new Sheet());
  sheet->data.height = 4;
  IField* height = item->findField("height");
  ASSERT_NE(height, nullptr);
  // The address is worked out from the item, not from its data, so it is right only if the
  // position of data inside the item is included.
  EXPECT_EQ(height->getAddress(sheet.get()), &sheet->data.height);
  EXPECT_NE(item->findField("weight"), nullptr);
  EXPECT_NE(item->findField("id"), nullptr);
  EXPECT_EQ(item->findField("data"), nullptr);
}

// Follows one type-erased value through its life. Both sides start with id 0 and are equal;
// setting the other id to 3 parts them, assign copies the 3 across, and reset brings the value
// back to 0.
TEST(Declarations, IdentityValuesCompareById) {
  Fx::Domain::instance();
  IValueCreator* creator = TypeTable::getEntry(typeIdOf<IdentityBase<uint64>>())->valueCreator;
  std::unique_ptr<IAnyValue> value(creator->create());
  IdentityBase<uint64> other;
  EXPECT_TRUE(value->isEqual(&other));
  other.id = 3;
  EXPECT_FALSE(value->isEqual(&other));
  value->assign(&other);
  EXPECT_TRUE(value->isEqual(&other));
  value->reset();
  EXPECT_EQ(static_cast<IdentityBase<uint64>*>(value->getValue())->id, 0u);
}

TEST(DomainModel, RegistrationFillsTheTypeTableNames) {
  Fx::Domain::instance();
  TypeTable::Entry* entry = TypeTable::getEntry(typeIdOf<Fx::Shape>());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "shape");
  EXPECT_NE(entry->reflectedType, nullptr);
  EXPECT_EQ(entry->instanceSize, sizeof(Fx::Shape));
  // Unlike IdentityBase, Shape has no value creator: its objects come from the domain's factory.
  EXPECT_EQ(entry->valueCreator, nullptr);
}

// Compares each prototype with a newly created object, field by field, so a field that starts out
// differently is reported by name.
TEST(DomainModel, PrototypesEqualFreshObjectsFieldByField) {
  Fx::Domain& domain = Fx::Domain::instance();
  for (uint32 i = 0; i < domain.getEntities().getCount(); ++i) {
    ReflectedEntity* entity = domain.getEntities().at(i);
    SCOPED_TRACE(entity->getName());
    if (!entity->getPrototype()) continue;  // an abstract class
    IPtr<Fx::Node> fresh(domain.create(entity));
    ASSERT_NE(fresh.get(), nullptr);
    const void* prototype = entity->toRootAddress(entity->getPrototype());
    const void* object = static_cast<const void*>(fresh.get());
    for (IField* field : entity->getReflectedType()->getFields())
      EXPECT_TRUE(field->isEqual(prototype, entity->toRootAddress(object))) << field->getName();
    if (IField* weight = entity->getReflectedType()->findField("weight")) {
      // The counter-check: after one field is changed to 3 the comparison must fail, which shows
      // that isEqual reads the values and does not simply return true.
      const int32 three = 3;
      weight->setValue(fresh.get(), &three);
      EXPECT_FALSE(weight->isEqual(prototype, object));
    }
  }
}
