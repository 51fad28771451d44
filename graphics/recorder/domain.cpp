/*
 * Builds the recorder's one domain and makes and describes objects through it. A static object
 * runs Domain::instance() while the library loads; the first call sets up the domain, publishes
 * its object creator and runs the caller's init. initialize() registers the classes and then gives
 * the XML format that creator. Afterwards get() and objectCreator() read the published pointers,
 * and fall back to building when these are still null.
 */
#include "graphics/recorder/domain.h"

#include "graphics/recorder/format.h"
#include "toolkits/reflection/aggregateprovider.h"

#include <atomic>

namespace Malvor {
namespace Graphics {
namespace Recorder {

namespace {

// Both are null before any constructor runs, so a static object elsewhere that asks first reaches
// the fallback and not an uninitialized pointer.
std::atomic<Domain*> loadedDomain{nullptr};
std::atomic<Nev::IObjectCreator<Object>*> domainCreator{nullptr};

// The aggregates provider of the recorder's objects, taken out again when
// it goes at exit.
struct InstalledAggregatesProvider {
  InstalledAggregatesProvider() { Nev::Aggregates::installProvider<Object>(&provider); }
  // The destructor body runs before the member goes, so the installed pointer is cleared while the
  // provider still exists.
  ~InstalledAggregatesProvider() { Nev::Aggregates::installProvider<Object>(nullptr); }
  Nev::Aggregates::Provider<Object> provider;
};

// Built while the library loads, before any client call.
struct DomainInitializer {
  DomainInitializer() { loadedDomain.store(&Domain::instance(nullptr)); }
} domainInitializer;

}  // namespace

// The statics make concurrent first calls wait for one build. Code called from setUp() or init
// must use the domain it is given: get() would come back here while built is still being
// initialized, which the language leaves undefined.
Domain& Domain::instance(const std::function<void(Domain&)>& init) {
  static Domain domain;
  static const bool built = [&init] {
    static InstalledAggregatesProvider aggregatesProvider;
    domain.setUp();
    // Stored before init runs, so that init can already call objectCreator().
    domainCreator.store(domain.getObjectCreator());
    if (init) init(domain);
    return true;
  }();
  (void)built;
  return domain;
}

Domain& Domain::get() {
  Domain* domain = loadedDomain.load();
  return domain ? *domain : instance(nullptr);
}

// The order fixes the entity numbers: Object is 0, Document, the fourth, is 3 and FillMesh, the
// forty-ninth, is 48. A new class belongs after FillMesh, or the numbers behind it shift.
void Domain::initialize() {
  Object::registerType(*this);
  Command::registerType(*this);
  Resource::registerType(*this);
  Document::registerType(*this);
  CommandList::registerType(*this);
  BitmapList::registerType(*this);
  FastLinesList::registerType(*this);
  FastRectsList::registerType(*this);
  GradientList::registerType(*this);
  GraphicsPathList::registerType(*this);
  LineStyleList::registerType(*this);
  FontList::registerType(*this);
  LineStyleDesc::registerType(*this);
  LineDesc::registerType(*this);
  RectDesc::registerType(*this);
  FastLines::registerType(*this);
  FastRects::registerType(*this);
  GraphicsPathLine::registerType(*this);
  GraphicsPathFigure::registerType(*this);
  GraphicsPath::registerType(*this);
  Gradient::registerType(*this);
  ColorStop::registerType(*this);
  Bitmap::registerType(*this);
  Font::registerType(*this);
  DrawLine::registerType(*this);
  DrawRect::registerType(*this);
  DrawPath::registerType(*this);
  DrawEllipse::registerType(*this);
  DrawString::registerType(*this);
  DrawBitmap::registerType(*this);
  DrawBitmapStreched::registerType(*this);
  ClearRect::registerType(*this);
  SetDrawAntialiased::registerType(*this);
  SetPenColor::registerType(*this);
  SetPenWidth::registerType(*this);
  SetLineStyle::registerType(*this);
  SetBrushColor::registerType(*this);
  ConcatTransformMatrix::registerType(*this);
  SetClip::registerType(*this);
  DrawFastLines::registerType(*this);
  DrawFastRects::registerType(*this);
  FillRectWithBitmap::registerType(*this);
  SetClippingMask::registerType(*this);
  DrawLinearGradient::registerType(*this);
  DrawRadialGradient::registerType(*this);
  SaveGlobalState::registerType(*this);
  RestoreGlobalState::registerType(*this);
  DrawBitmapExt2::registerType(*this);
  FillMesh::registerType(*this);
  // Works only if nothing has asked for the format yet: XML::instance() drops the init of a later
  // call, and the format would stay without its owner.
  XML::instance([this](XML& format) {
    format.setOwner(getObjectCreator());
    format.init();
    format.initModules();
  });
}

Nev::IObjectCreator<Object>* objectCreator() {
  Nev::IObjectCreator<Object>* creator = domainCreator.load();
  return creator ? creator : Domain::get().getObjectCreator();
}

namespace {
template <class List>
void completeList(Document& document, IPtr<List>& member, const char* name) {
  if (member) return;
  Domain& domain = Domain::get();
  // The cast is unchecked, so name must be the reflected name of List. If creation fails, member
  // stays null.
  member = static_cast<List*>(domain.createByName(name));
  if (member) domain.getParentPolicy()->setParent(&document, member.get());
}
}  // namespace

void completeLists(Document& document) {
  completeList(document, document.commands, "CommandList");
  completeList(document, document.fonts, "FontList");
  completeList(document, document.bitmaps, "BitmapList");
  completeList(document, document.graphicsPaths, "GraphicsPathList");
  completeList(document, document.gradients, "GradientList");
  completeList(document, document.fastLines, "FastLinesList");
  completeList(document, document.fastRects, "FastRectsList");
  completeList(document, document.lineStyles, "LineStyleList");
}

IPtr<Document> createDocument() {
  IPtr<Document> document(static_cast<Document*>(Domain::get().createByName("DrawRecordingPol")));
  if (document) completeLists(*document);
  return document;
}

std::string describeObject(const Object& object) {
  const Nev::ReflectedEntity* entity = object.getReflectedEntity();
  const Nev::IReflectedType* type = entity ? entity->getReflectedType() : nullptr;
  if (!type) return std::string();
  const XML& format = XML::get();
  // Field addresses are taken from the object's root address, not from the Object part passed in.
  const void* root = entity->toRootAddress(&object);
  std::string text = type->getName() + " [";
  bool first = true;
  for (Nev::IField* field : type->getFields()) {
    if (!first) text += ", ";
    first = false;
    text += field->getName();
    text += '=';
    // A field without a serializer still shows, as its name and an equals sign with nothing
    // behind.
    if (Wex::IValueSerializer<>* serializer = format.findFieldSerializer(entity->getId(), field->getName())) {
      Core::String value;
      serializer->toString(field->getAddress(root), value);
      text += value;
    }
  }
  return text + "]";
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
