/*
 * Loads and saves a recording document as XML through an archive on the caller's stream. Loading
 * reads a root object, accepts it only if its reflected type is a Document, and then completes its
 * lists; a null stream or an unsuitable root gives a null document.
 */
#include "graphics/recorder/document_xml.h"

#include "graphics/recorder/domain.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

namespace {

bool isDocument(const Object& object) {
  const Nev::IReflectedType* type = Nev::TypeTable::getReflectedType(object.getTypeId());
  // An object whose type is not registered counts as no document. loadDocument's static_cast
  // relies on this check.
  return type && type->isA(Nev::typeIdOf<Document>());
}

}  // namespace

IPtr<Archive> createArchive(IBStream* stream, XML& format) {
  IPtr<Archive> archive(new Archive(stream, format.getOwner(), &format));
  archive->setWriteAllFields(false);
  return archive;
}

IPtr<Object> readRootObject(Archive& archive) {
  Wex::XML::Reader<XML> reader(archive.getStream(), archive.getCreator(), archive.getFormat());
  reader.setObjectHandler(archive.getObjectHandler());
  // A recording never has a document type: one in a file from outside can
  // only be there to declare entities.
  reader.refuseDocumentType();
  return IPtr<Object>(reader.read());
}

IPtr<Document> loadDocument(IBStream* stream) {
  if (!stream) return IPtr<Document>();
  IPtr<Archive> archive = createArchive(stream, XML::get());
  IPtr<Object> root = readRootObject(*archive);
  if (!root || !isDocument(*root)) return IPtr<Document>();
  // root still holds its own reference, hence share instead of the plain constructor.
  IPtr<Document> document = IPtr<Document>::share(static_cast<Document*>(root.get()));
  // Lists are null in a new Document, so they are filled before a caller sees it.
  completeLists(*document);
  return document;
}

bool saveDocument(IBStream* stream, const Document& document) {
  if (!stream) return false;
  IPtr<Archive> archive = createArchive(stream, XML::get());
  return archive->write(document);
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
