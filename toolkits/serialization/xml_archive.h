// The XML archive: a tree of domain objects written to a stream as XML and
// read back, through reflection and the value serializers of a format.
#pragma once

#include "toolkits/reflection/typetable.h"
#include "toolkits/serialization/iarchive.h"
#include "toolkits/serialization/xml_object_handler.h"
#include "toolkits/serialization/xml_reader.h"
#include "toolkits/serialization/xml_writer.h"

namespace Malvor {
namespace Wex {
namespace XML {

// Format is a Serialization over the domain's object base. Each read makes
// a reader and each write a writer; the object handler is the archive's
// and serves every read.
template <class Format>
class Archive : public Core::ReferenceImpl<Core::IVirtualReference>, public IArchive<typename Format::ObjectType> {
 public:
  using T = typename Format::ObjectType;
  using P = IPtr<T>;

  // The stream (one reference held) is read and written from its current
  // position; the creator and the format must outlive the archive.
  Archive(IBStream* stream, Nev::IObjectCreator<T>* creator, Format* format)
      : creator(creator), stream(IPtr<IBStream>::share(stream)), format(format), objectHandler(new ObjectHandler<T>()) {}

  // Whether fields skipped by default are written too; false at first.
  bool getWriteAllFields() const { return writeAllFields; }
  void setWriteAllFields(bool all) { writeAllFields = all; }

  IBStream* getStream() const { return stream.get(); }
  Nev::IObjectCreator<T>* getCreator() const { return creator; }
  Format* getFormat() const { return format; }
  ObjectHandler<T>* getObjectHandler() const { return objectHandler.get(); }

  bool canRead() override { return true; }

  P read() override {
    Reader<Format> reader(stream.get(), creator, format);
    reader.setObjectHandler(objectHandler.get());
    return P(reader.read());
  }
  P read(P& out) override { return out = read(); }
  P read(T*& out) override {
    P root = read();
    out = P(root).detach();
    return root;
  }

  // Copies every resolved field of the root read into target, at the place
  // the root's class has inside target's class.
  bool readInto(T& target) override {
    P root = read();
    if (!root) return false;
    Nev::ReflectedEntity* entity = root->getReflectedEntity();
    Nev::IReflectedType* rootType = entity ? entity->getReflectedType() : nullptr;
    Nev::IReflectedType* targetType = Nev::TypeTable::getReflectedType(target.getTypeId());
    int64 offset = 0;
    if (!rootType || !targetType || !targetType->getBaseOffset(rootType->getId(), offset)) return false;
    const void* rootAddress = static_cast<const void*>(root.get());
    const char* from = static_cast<const char*>(entity->toRootAddress(rootAddress));
    char* to = reinterpret_cast<char*>(&target) + entity->getRootOffset() + offset;
    for (Nev::IField* field : rootType->getFields()) field->setValue(to, field->getAddress(from));
    return true;
  }

  bool canWrite() override { return true; }

  bool write(const T& root) override {
    IPtr<Xml::IWriter> xml;
    Xml::createWriter(xml);
    Writer<Format> writer(xml, format, stream.get(), Xml::kWriterIndent);
    writer.setWriteAllFields(writeAllFields);
    const bool written = writer.writeSubTreeR(root);
    return writer.finish() && written;
  }
  bool write(const P& root) override { return root && write(*root); }

  bool writeObject(const T& object) override {
    IPtr<Xml::IWriter> xml;
    Xml::createWriter(xml);
    Writer<Format> writer(xml, format, stream.get(), Xml::kWriterIndent);
    writer.setWriteAllFields(writeAllFields);
    const bool written = writer.writeObject(object, true);
    return writer.finish() && written;
  }
  bool writeObject(const P& object) override { return object && writeObject(*object); }

 private:
  bool writeAllFields = false;
  Nev::IObjectCreator<T>* creator;
  IPtr<IBStream> stream;
  Format* format;
  IPtr<ObjectHandler<T>> objectHandler;
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
