/*
 * Checks how a serialization format ties value serializers to the reflected fields of the fixture
 * domain. A format registers its serializers, gets the domain as owner and is then initialised;
 * after that it answers lookups by type, by entity and field name, or through an entity serializer
 * listing fields in order. The tests compare these three views with each other and then use the
 * pairs on the members of a real object. Each test builds its own format, so registrations do not
 * carry over to other tests.
 */
#include "toolkits/reflection/anyvalue.h"
#include "toolkits/serialization/default_serialization.h"
#include "tests/support/fixture_domain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Wex;
using Malvor::TestSupport::Fx::Domain;
using Malvor::TestSupport::Fx::Node;
using Malvor::Wex::XML::DefaultSerializer;

namespace {

// Goes through the set-up steps in the order they depend on each other: init needs both the
// registered serializers and the owning domain to fill its field maps.
class Format : public XML::DefaultSerialization<Node> {
 public:
  Format() {
    registerValueSerializers();
    setOwner(&Domain::instance());
    init();
    initModules();
  }
};

// A format that knows only int32, to see fields without a serializer.
class IntOnlyFormat : public Serialization<Node> {
 public:
  void registerValueSerializers() override { registerValueSerializer<DefaultSerializer<int32>>(); }
};

// Stands out from the default int32 serializer in both directions, with a fixed text and a fixed
// value, so a test can tell which of the two was used.
struct OtherInt32Text {
  using ValueType = int32;
  static bool fromString(Core::StringView, int32& value) {
    value = -1;
    return true;
  }
  static bool toString(const int32&, Core::String& text) {
    text.append("other");
    return true;
  }
};

TEST(Serialization, DefaultSerializersInRegistrationOrder) {
  Format format;
  const std::vector<uint32> expected = {
      Nev::typeIdOf<bool>(),  Nev::typeIdOf<uint8>(),  Nev::typeIdOf<uint16>(),
      Nev::typeIdOf<uint32>(), Nev::typeIdOf<uint64>(), Nev::typeIdOf<char>(),
      Nev::typeIdOf<int16>(), Nev::typeIdOf<int32>(),  Nev::typeIdOf<int64>(),
      Nev::typeIdOf<float>(), Nev::typeIdOf<double>(), Nev::typeIdOf<char*>(),
      Nev::typeIdOf<char16_t*>(), Nev::typeIdOf<Core::String>(), Nev::typeIdOf<XML::UInt64List>(),
  };
  std::vector<uint32> registered;
  for (const auto& s : format.getValueSerializers()) registered.push_back(s->getTypeId());
  EXPECT_EQ(registered, expected);
  // Registration alone is not enough: each type also has to be found through the lookup by
  // identifier.
  for (uint32 id : expected) EXPECT_NE(format.getSerializer(id), nullptr);
  // The serializer of int serves the identifier that int's box reports.
  EXPECT_EQ(format.getSerializer(Nev::AnyValue<int>().getTypeId())->getTypeId(), Nev::typeIdOf<int32>());
  EXPECT_EQ(format.queryOptions(), 0u);
}

TEST(Serialization, ALaterRegistrationForTheSameTypeWins) {
  Format format;
  size_t before = format.getValueSerializers().size();
  format.registerValueSerializer<OtherInt32Text>();
  // The earlier serializer stays in the list; only the lookup by type moves on to the newer one.
  EXPECT_EQ(format.getValueSerializers().size(), before + 1);
  Core::String text;
  int32 value = 5;
  format.getSerializer(Nev::typeIdOf<int32>())->toString(&value, text);
  EXPECT_EQ(text, "other");
}

TEST(Serialization, FieldMapsOfEveryEntity) {
  Format format;
  Nev::ReflectedEntities& entities = Domain::instance().getEntities();
  // Guards the loop, which would pass without checking anything if the domain had no entities.
  ASSERT_GT(entities.getCount(), 0u);
  for (uint32 i = 0; i < entities.getCount(); ++i) {
    Nev::ReflectedEntity* entity = entities.at(i);
    const auto* map = format.getFieldSerializers(entity->getId());
    ASSERT_NE(map, nullptr) << entity->getName();
    const auto& fields = entity->getReflectedType()->getFields();
    for (Nev::IField* field : fields) {
      ASSERT_EQ(map->count(field->getName()), 1u) << field->getName();
      // The same pointer is expected, not just an equal serializer: fields of one type share the
      // one registered for it.
      EXPECT_EQ(map->at(field->getName()), format.getSerializer(field->getTypeId())) << field->getName();
      EXPECT_NE(map->at(field->getName()), nullptr) << field->getName();
    }
    // The entity serializer pairs the resolved fields in order.
    auto* entitySerializer = format.getEntitySerializer(entity->getId());
    ASSERT_NE(entitySerializer, nullptr);
    EXPECT_EQ(entitySerializer->getEntity(), entity);
    ASSERT_EQ(entitySerializer->getFields().size(), fields.size());
    for (size_t f = 0; f < fields.size(); ++f) {
      // Order matters here, since a map by name cannot give back the order in which fields are
      // resolved and written.
      EXPECT_EQ(entitySerializer->getFields()[f].first, fields[f]);
      EXPECT_EQ(entitySerializer->getFields()[f].second, map->at(fields[f]->getName()));
    }
  }
  Nev::ReflectedEntity* shape = entities.findByName("shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(format.findFieldSerializer(shape->getId(), "weight"), format.getSerializer(Nev::typeIdOf<int32>()));
  // A member of a nested value is found under its joined name, with the serializer of its own
  // type, double.
  EXPECT_EQ(format.findFieldSerializer(shape->getId(), "margin-width"), format.getSerializer(Nev::typeIdOf<double>()));
  EXPECT_EQ(format.findFieldSerializer(shape->getId(), "nothing"), nullptr);
  // An identifier without an entity gives no map at all, whereas an unknown field name in a known
  // entity gives a null serializer.
  EXPECT_EQ(format.getFieldSerializers(99999), nullptr);
}

TEST(Serialization, FieldsWithoutASerializerHaveANullEntry) {
  IntOnlyFormat format;
  // Called by hand, since this format has no constructor doing it; it has to come before init.
  format.registerValueSerializers();
  format.setOwner(&Domain::instance());
  format.init();
  Nev::ReflectedEntity* shape = Domain::instance().getEntities().findByName("shape");
  ASSERT_NE(shape, nullptr);
  const auto* map = format.getFieldSerializers(shape->getId());
  ASSERT_NE(map, nullptr);
  // The entry exists although its serializer is null, so code that looks up a field has to test
  // the pointer and not just whether the name is there.
  ASSERT_EQ(map->count("title"), 1u);
  EXPECT_EQ(map->at("title"), nullptr);
  EXPECT_EQ(map->at("weight"), format.getSerializer(Nev::typeIdOf<int32>()));
  EXPECT_EQ(format.makeReferenceSerializer(nullptr, 1), nullptr);
}

TEST(Serialization, SerializersWriteAndReadTheMembersOfAnObject) {
  Format format;
  Domain& domain = Domain::instance();
  Nev::ReflectedEntity* entity = domain.getEntities().findByName("shape");
  ASSERT_NE(entity, nullptr);
  IPtr<Node> object(domain.create(entity));
  ASSERT_TRUE(object);
  for (const auto& [field, serializer] : format.getEntitySerializer(entity->getId())->getFields()) {
    ASSERT_NE(serializer, nullptr);
    Core::String text;
    // A field's address is counted from the start of the reflected object, so the Node pointer
    // goes through toRootAddress first. The object keeps its default values up to this point.
    EXPECT_TRUE(serializer->toString(field->getAddress(entity->toRootAddress(object.get())), text));
    // getAddress returns a const address even though the object itself may be changed, hence the
    // cast for writing.
    void* member = const_cast<void*>(field->getAddress(entity->toRootAddress(object.get())));
    // Only the double fields are changed. They start as 0, and writing 0.5 and reading it back
    // through the same address shows that both directions reach the same member.
    if (field->getTypeId() == Nev::typeIdOf<double>()) {
      EXPECT_EQ(text, "0") << field->getName();
      EXPECT_TRUE(serializer->fromString("0.5", member));
      Core::String again;
      serializer->toString(member, again);
      EXPECT_EQ(again, "0.5") << field->getName();
    }
  }
}

}  // namespace
