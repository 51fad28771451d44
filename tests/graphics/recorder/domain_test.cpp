// The recorder's domain as built at load: entities in registration order,
// creation by name, prototypes, documents and the one-line descriptions.
#include "graphics/recorder/domain.h"
#include "graphics/recorder/format.h"
#include "toolkits/reflection/traversal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics::Recorder;

namespace {

// The position in this list is the entity's id, so the order matters as much as the names. The
// first three are abstract, and the commands that can be created run from index 24 to the end; a
// name inserted earlier shifts these numbers, which the tests below use directly.
const std::vector<std::string> kRegisteredNames = {
    "Object", "Command", "Resource", "DrawRecordingPol", "CommandList", "BitmapList", "FastLinesList",
    "FastRectsList", "GradientList", "GraphicsPathList", "LineStyleList", "FontList", "LineStyleDesc",
    "FastLine", "Rect", "FastLines", "FastRects", "GraphicsPathLine", "Figure", "GraphicsPath", "Gradient",
    "ColorStop", "Bitmap", "Font", "DrawLine", "DrawRect", "DrawPath", "DrawEllipse", "DrawString", "DrawBitmap",
    "DrawBitmapStreched", "ClearRect", "SetDrawAntialiased", "SetPenColor", "SetPenWidth", "SetLineStyle",
    "SetBrushColor", "ConcatTransformMatrix", "SetClip", "DrawFastLines", "DrawFastRects", "FillRectWithBitmap",
    "SetClippingMask", "DrawLinearGradient", "DrawRadialGradient", "SaveGlobalState", "RestoreGlobalState",
    "DrawBitmapExt2", "FillMesh"};

// Creates by name and narrows to C. The result is null when the name creates nothing or the object
// is of another class, so tests assert it before use.
template <class C>
IPtr<C> make(const char* name) {
  return IPtr<C>(dynamic_cast<C*>(Domain::get().createByName(name)));
}

}  // namespace

// Ids must be dense and equal to the position, and lookup by name must lead back to the very same
// entity object. The set would come out smaller than the list if two entities shared a name.
TEST(RecorderDomain, EntitiesAreNumberedInRegistrationOrderUnderDistinctNames) {
  Nev::ReflectedEntities& entities = Domain::get().getEntities();
  ASSERT_EQ(entities.getCount(), kRegisteredNames.size());
  std::set<std::string> distinct;
  for (uint32 i = 0; i < entities.getCount(); ++i) {
    EXPECT_EQ(entities.at(i)->getId(), i);
    EXPECT_EQ(entities.at(i)->getName(), kRegisteredNames[i]);
    EXPECT_EQ(entities.findByName(kRegisteredNames[i]), entities.at(i));
    distinct.insert(entities.at(i)->getName());
  }
  EXPECT_EQ(distinct.size(), kRegisteredNames.size());
  EXPECT_EQ(entities.findByName("DrawLine")->getId(), 24u);
  EXPECT_EQ(entities.findByName("FillMesh")->getId(), 48u);
  // One type record per entity: a class registered twice or left out would change this count.
  EXPECT_EQ(Domain::get().getTypeRepository().getRecords().size(), kRegisteredNames.size());
}

// A new object comes with a single reference, which the smart pointer takes over. Abstract names
// and unknown ones both give null, so a caller cannot tell the two cases apart by the result.
TEST(RecorderDomain, CreationByNameGivesTheClassBoundToItsEntity) {
  IPtr<DrawLine> line = make<DrawLine>("DrawLine");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, uint32(Command::kDrawLine));
  EXPECT_EQ(line->getReflectedEntity(), Domain::get().getEntities().findByName("DrawLine"));
  EXPECT_EQ(line->referenceCount(), 1);
  for (const char* abstractName : {"Object", "Command", "Resource", "NoSuchClass"})
    EXPECT_EQ(Domain::get().createByName(abstractName), nullptr) << abstractName;
  // Every class of the domain is made by its name and answers its own kind.
  const uint32 kinds[] = {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 15, 16, 23, 24};
  // The table follows registration order, not the order of kinds. DrawPath is registered before
  // DrawEllipse but has kind 3 against 2, and SaveGlobalState, at i = 21, has kind 15. Kinds
  // therefore cannot be derived from entity ids.
  for (uint32 i = 0; i < 25; ++i) {
    IPtr<Command> command = make<Command>(kRegisteredNames[24 + i].c_str());
    ASSERT_TRUE(command) << kRegisteredNames[24 + i];
    EXPECT_EQ(command->kind, kinds[i]) << kRegisteredNames[24 + i];
  }
}

// Each entity that can be created keeps a sample object, and a fresh object must equal it in every
// reflected field, inherited ones included. The loop starts at 3 because the abstract entities
// before it have no prototype.
TEST(RecorderDomain, PrototypesHoldTheConstructorDefaults) {
  Nev::ReflectedEntities& entities = Domain::get().getEntities();
  for (uint32 i = 0; i < 3; ++i) EXPECT_EQ(entities.at(i)->getPrototype(), nullptr);
  for (uint32 i = 3; i < entities.getCount(); ++i) {
    Nev::ReflectedEntity* entity = entities.at(i);
    ASSERT_NE(entity->getPrototype(), nullptr) << entity->getName();
    IPtr<Object> fresh(Domain::get().create(entity));
    ASSERT_TRUE(fresh);
    const Object* prototype = static_cast<const Object*>(entity->getPrototype());
    EXPECT_EQ(prototype->getReflectedEntity(), entity);
    for (Nev::IField* field : entity->getReflectedType()->getFields())
      EXPECT_TRUE(field->isEqual(prototype, fresh.get())) << entity->getName() << "." << field->getName();
  }
  // The comparison above cannot notice a wrong default, since both sides come from the same
  // constructor. These defaults are not all zeros, so they are checked by value: a scale of 0 or
  // an all-zero matrix would collapse whatever is drawn.
  EXPECT_EQ(DrawBitmapExt2().scaleFactor, 1.0);
  EXPECT_TRUE(DrawPath().matrix.isIdentity());
  EXPECT_TRUE(DrawLinearGradient().matrix.isIdentity());
  EXPECT_TRUE(DrawRadialGradient().matrix.isIdentity());
  EXPECT_TRUE(ConcatTransformMatrix().matrix.isIdentity());
}

// Inherited fields come first, so each list starts with id from the base. The order is part of
// what is checked, not just the set of names.
TEST(RecorderDomain, FieldsFollowTheDeclaredOrderAfterTheInheritedOnes) {
  auto names = [](const char* entityName) {
    std::vector<std::string> out;
    for (Nev::IField* f : Domain::get().getEntities().findByName(entityName)->getReflectedType()->getFields())
      out.push_back(f->getName());
    return out;
  };
  // The eight lists of a document do not show up here: they are reached as children in a
  // traversal, not as fields.
  EXPECT_EQ(names("DrawRecordingPol"), (std::vector<std::string>{"id", "version", "size"}));
  EXPECT_EQ(names("DrawBitmapExt2"),
            (std::vector<std::string>{"id", "sourceRect", "bitmapID", "destPoint", "scaleFactor", "alpha"}));
  EXPECT_EQ(names("Font"), (std::vector<std::string>{"id", "resID", "name", "height", "style"}));
  EXPECT_EQ(names("SaveGlobalState"), (std::vector<std::string>{"id"}));
  EXPECT_EQ(names("CommandList"), (std::vector<std::string>{"id"}));
}

// The walk goes through the generic traversal rather than the members, so it proves that the lists
// are known to the reflection code. As all of them are empty, nothing below them is visited and
// the names collected are exactly the lists.
TEST(RecorderDomain, CreateDocumentMakesEightEmptyListsVisitedInAggregateOrder) {
  IPtr<Document> document = createDocument();
  ASSERT_TRUE(document);
  EXPECT_EQ(document->referenceCount(), 1);
  EXPECT_EQ(document->data.version, 0u);
  EXPECT_EQ(document->size, (Geometry::VSize<double>{0, 0}));
  std::vector<std::string> order;
  Nev::applyDescendants(static_cast<const Object&>(*document), [&order](const Object& child) {
    order.push_back(child.getReflectedEntity()->getName());
    return true;
  });
  EXPECT_EQ(order, (std::vector<std::string>{"FontList", "FastLinesList", "BitmapList", "GraphicsPathList",
                                             "GradientList", "FastRectsList", "LineStyleList", "CommandList"}));
  // Checked through the members this time, so the order here does not matter. Each list must
  // already point back to the document as its parent, and must have no children of its own.
  for (Object* list : std::initializer_list<Object*>{document->commands.get(), document->fonts.get(),
                                                     document->bitmaps.get(), document->graphicsPaths.get(),
                                                     document->gradients.get(), document->fastLines.get(),
                                                     document->fastRects.get(), document->lineStyles.get()}) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getParent(), document.get());
    EXPECT_EQ(Nev::Detail::countTraversal(static_cast<const Object&>(*list), Nev::Traversal::kDirectChildren), 0u);
  }
}

// Shows the text form: entity name, then the fields in reflected order with id first. Points are
// written as "x,y", and whole numbers carry no decimals, so 3.5 and 4 give "3.5,4".
TEST(RecorderDomain, DescribeObjectWritesEveryFieldAsStored) {
  IPtr<DrawLine> line = make<DrawLine>("DrawLine");
  line->start = {1, 2};
  line->end = {3.5, 4};
  EXPECT_EQ(describeObject(*line), "DrawLine [id=0, start=1,2, end=3.5,4]");
  IPtr<SetPenColor> pen = make<SetPenColor>("SetPenColor");
  // The word holds alpha in its top byte but the text puts it last: 80, FF, 00, 00 becomes
  // 255,0,0,128.
  pen->color = 0x80FF0000u;
  EXPECT_EQ(describeObject(*pen), "SetPenColor [id=0, color=255,0,0,128]");
  // A command without fields of its own still shows the inherited id.
  IPtr<Command> save = make<Command>("SaveGlobalState");
  EXPECT_EQ(describeObject(*save), "SaveGlobalState [id=0]");
}

// The callback given to instance() would run only while the format is being built. It stays
// uncalled here because the format already exists, and get() returns that same object.
TEST(RecorderDomain, TheFormatIsBuiltOnceAndServesEveryEntity) {
  bool called = false;
  XML& format = XML::instance([&called](XML&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(&format, &XML::get());
  EXPECT_EQ(format.getOwner(), objectCreator());
  // Counts value types, not entities, so serializing a further value type changes this number.
  EXPECT_EQ(format.getValueSerializers().size(), 22u);
  // Serializers are looked up by entity id and field name. The kind is a plain member and not a
  // reflected field, so asking for it gives null.
  const uint32 lineId = Domain::get().getEntities().findByName("DrawLine")->getId();
  ASSERT_NE(format.findFieldSerializer(lineId, "start"), nullptr);
  EXPECT_EQ(format.findFieldSerializer(lineId, "start")->getTypeId(), Nev::typeIdOf<Geometry::VPoint<double>>());
  EXPECT_EQ(format.findFieldSerializer(lineId, "kind"), nullptr);
  ASSERT_NE(format.getEntitySerializer(lineId), nullptr);
}

// These types are registered by size alone: they get a generated name such as "type_7" for id 7,
// and no reflector to list their members. Expected sizes come from sizeof, so the table holds on
// any build.
TEST(RecorderDomain, TheSevenValueTypesAreKnownToTheTypeTableUnderDefaultNames) {
  struct Known {
    uint32 id;
    uint32 size;
  };
  const Known known[] = {
      {Nev::typeIdOf<Geometry::VPoint<double>>(), uint32(sizeof(Geometry::VPoint<double>))},
      {Nev::typeIdOf<Geometry::VSize<double>>(), uint32(sizeof(Geometry::VSize<double>))},
      {Nev::typeIdOf<Geometry::VRect<double>>(), uint32(sizeof(Geometry::VRect<double>))},
      {Nev::typeIdOf<Geometry::VTransform<double>>(), uint32(sizeof(Geometry::VTransform<double>))},
      {Nev::typeIdOf<ColorDesc>(), uint32(sizeof(ColorDesc))},
      {Nev::typeIdOf<Graphics::LineStyle>(), uint32(sizeof(Graphics::LineStyle))},
      {Nev::typeIdOf<FloatList>(), uint32(sizeof(FloatList))},
  };
  for (const Known& k : known) {
    // Asserted because the next line dereferences the entry.
    ASSERT_FALSE(Nev::TypeTable::isUnregistered(k.id)) << k.id;
    EXPECT_EQ(Nev::TypeTable::getEntry(k.id)->instanceSize, k.size) << k.id;
    EXPECT_EQ(Nev::TypeTable::getTypeName(k.id), "type_" + std::to_string(k.id));
    EXPECT_FALSE(Nev::TypeTable::hasReflector(k.id)) << k.id;
  }
  // The document's properties are the one reflected value struct.
  EXPECT_TRUE(Nev::TypeTable::hasReflector(Nev::typeIdOf<DocProps>()));
  EXPECT_EQ(Nev::TypeTable::getTypeName(Nev::typeIdOf<DocProps>()), "document-props");
  // Colours compare by their word.
  IPtr<SetPenColor> a = make<SetPenColor>("SetPenColor"), b = make<SetPenColor>("SetPenColor");
  // The field comes from the entity of a but compares any two objects of that class. The first
  // check sets a colour against the default of b, the second sets equal words in two separate
  // objects.
  Nev::IField* color = a->getReflectedEntity()->getReflectedType()->findField("color");
  a->color = 0x01020304u;
  EXPECT_FALSE(color->isEqual(a.get(), b.get()));
  b->color = 0x01020304u;
  EXPECT_TRUE(color->isEqual(a.get(), b.get()));
}
