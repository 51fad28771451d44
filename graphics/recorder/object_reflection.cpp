// Declarations of the base classes, the document and its lists.
#include "graphics/recorder/declaration.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

namespace {
// The shared body behind registerReflector in the three base classes. C's nested RImpl has to be
// complete where this is instantiated, because the body creates one.
template <class C>
bool registerReflectorOf(uint32 typeId) {
  const uint32 id = typeId ? typeId : Nev::typeIdOf<C>();
  // The table is asked before the new-expression runs, so a repeated call makes no second
  // reflector for an id that has one.
  if (Nev::TypeTable::isUnregistered(id))
    Nev::registerReflector(id, uint32(sizeof(C)), new typename C::Reflector::RImpl(), nullptr);
  return true;
}
}  // namespace

// The last line of the macro opens the definition of reflect(), so the braces written after each
// use become its body. registerType puts the reflector in the type table first and then asks the
// domain; only the domain's answer can be false.
#define MALVOR_RECORDER_DECLARE_BASE(Class)                               \
  class Class::Reflector::RImpl : public Nev::ReflectorFactory<Class> { \
   public:                                                              \
    void reflect() override;                                            \
  };                                                                    \
  bool Class::registerReflector(uint32 typeId) { return registerReflectorOf<Class>(typeId); } \
  bool Class::registerType(Domain& domain) {                            \
    registerReflector();                                                \
    return domain.registerAbstractClass<Class>();                       \
  }                                                                     \
  void Class::Reflector::RImpl::reflect()

using DomainObject = Pol::Object<Domain, Nev::OwnedObjectScheme<Object>>;

MALVOR_RECORDER_DECLARE_BASE(Object) {
  Declaration<Object>(getType(), "Object").base<DomainObject>(Nev::reflectedTypeOf<DomainObject>());
}

// No field is declared, so blockOffset stays out of the reflected members: it only tells where the
// command lies in memory during this run.
MALVOR_RECORDER_DECLARE_BASE(Command) { Declaration<Command>(getType(), "Command").recorderBase<Object>(); }

MALVOR_RECORDER_DECLARE_BASE(Resource) {
  Declaration<Resource>(getType(), "Resource").recorderBase<Object>().field("resID", &Resource::resID);
}

#undef MALVOR_RECORDER_DECLARE_BASE

// DocProps is declared by hand because it is no object of the recorder's domain: it gets a
// reflector but no domain registration here.
class DocProps::Reflector::RImpl : public Nev::ReflectorFactory<DocProps> {
 public:
  void reflect() override { Declaration<DocProps>(getType(), "document-props").field("version", &DocProps::version); }
};

// The document holds its eight lists as single children and its size as a plain field. The names
// are strings of their own, so renaming a C++ member leaves them unchanged.
MALVOR_RECORDER_DECLARE(Document) {
  using DocumentItem = Pol::Item<DocProps, Object>;
  Declaration<Document>(getType(), "DrawRecordingPol")
      .base<DocumentItem>(Nev::reflectedTypeOf<DocumentItem>())
      .single("fonts", &Document::fonts)
      .single("fastLines", &Document::fastLines)
      .single("bitmaps", &Document::bitmaps)
      .single("graphicsPaths", &Document::graphicsPaths)
      .single("gradients", &Document::gradients)
      .single("fastRects", &Document::fastRects)
      .single("lineStyles", &Document::lineStyles)
      .single("commands", &Document::commands)
      .field("size", &Document::size);
}

// The declared name is the class name turned into a string, so renaming a list class changes its
// declared name too.
#define MALVOR_RECORDER_DECLARE_LIST(List, Item)                            \
  MALVOR_RECORDER_DECLARE(List) {                                           \
    using ListGroup = Pol::Group<Item, Object, 0>;                          \
    Declaration<List>(getType(), #List).base<ListGroup>(Nev::reflectedTypeOf<ListGroup>()); \
  }

MALVOR_RECORDER_DECLARE_LIST(CommandList, Command)
MALVOR_RECORDER_DECLARE_LIST(FontList, Font)
MALVOR_RECORDER_DECLARE_LIST(BitmapList, Bitmap)
MALVOR_RECORDER_DECLARE_LIST(GraphicsPathList, GraphicsPath)
MALVOR_RECORDER_DECLARE_LIST(GradientList, Gradient)
MALVOR_RECORDER_DECLARE_LIST(FastLinesList, FastLines)
MALVOR_RECORDER_DECLARE_LIST(FastRectsList, FastRects)
MALVOR_RECORDER_DECLARE_LIST(LineStyleList, LineStyleDesc)

#undef MALVOR_RECORDER_DECLARE_LIST

}  // namespace Recorder
}  // namespace Graphics

namespace Nev {
// Registers DocProps on demand. It stands below the definition of DocProps::Reflector::RImpl
// because the new-expression needs the complete class.
void TypeRegistration<Graphics::Recorder::DocProps>::ensure() {
  using Graphics::Recorder::DocProps;
  const uint32 id = typeIdOf<DocProps>();
  if (TypeTable::isUnregistered(id)) registerReflector(id, uint32(sizeof(DocProps)), new DocProps::Reflector::RImpl(), nullptr);
}
}  // namespace Nev

}  // namespace Malvor
