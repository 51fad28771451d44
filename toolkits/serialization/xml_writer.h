// Writes domain objects as XML elements: one element per object, named by
// its entity, one attribute per field worth writing, the children of its
// aggregates nested in aggregate order.
#pragma once

#include "foundation/ibstream.h"
#include "toolkits/reflection/traversal.h"
#include "toolkits/serialization/xml_attributes.h"
#include "xml/iwriter.h"

#include <functional>

namespace Malvor {
namespace Wex {
namespace XML {

// Every call answers true while every write of the document so far
// succeeded; after a failure nothing more is written.
template <class T>
class IWriter {
 public:
  virtual ~IWriter() {}
  // Writes object's start tag with its attributes under name (its entity's
  // name when empty); close ends the element at once. False for an object
  // without entity.
  virtual bool writeObject(const T& object, Core::StringView name, bool close) = 0;
  virtual bool writeObject(const T& object, bool close) = 0;
  virtual bool writeElement(Core::StringView name, bool close) = 0;
  virtual bool endElement() = 0;
};

template <class Format>
class Writer : public IWriter<typename Format::ObjectType> {
 public:
  using T = typename Format::ObjectType;

  // Starts the document on stream through xml (which the writer keeps).
  Writer(IPtr<Xml::IWriter>& xml, Format* format, IBStream* stream, uint32 flags) : format(format), xml(xml) {
    ok = xml && format && stream && xml->start(IPtr<IBStream>::share(stream), flags, Core::String()) == 0;
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() override { finish(); }

  void setWriteAllFields(bool all) { writeAllFields = all; }

  // Ends the document (closing what is open) and lets the XML writer go;
  // true when every write succeeded. Later calls answer the same.
  bool finish() {
    if (xml) {
      if (xml->end() != 0) ok = false;
      xml.reset();
    }
    return ok;
  }

  bool writeObject(const T& object, Core::StringView name, bool close) override {
    if (!ok || !xml) return false;
    Nev::ReflectedEntity* entity = object.getReflectedEntity();
    if (!entity) return ok = false;
    collectAttributes(*format, object, *entity, writeAllFields, attributes);
    check(xml->startElement(name.empty() ? Core::StringView(entity->getName()) : name));
    for (const auto& [fieldName, text] : attributes) {
      // A text is written up to its first NUL byte.
      const Core::StringView value(text.c_str());
      if (ok && !value.empty()) check(xml->addAttribute(fieldName, value));
    }
    if (ok && close) check(xml->endElement());
    return ok;
  }

  bool writeObject(const T& object, bool close) override { return writeObject(object, Core::StringView(), close); }

  bool writeElement(Core::StringView name, bool close) override {
    if (!ok || !xml) return false;
    check(xml->startElement(name));
    if (ok && close) check(xml->endElement());
    return ok;
  }

  bool endElement() override {
    if (!ok || !xml) return false;
    check(xml->endElement());
    return ok;
  }

  // Writes object and, depth first, every child of its aggregates; an
  // object without children becomes an empty element.
  bool writeSubTreeR(const T& object) {
    const bool close = Nev::Detail::countTraversal(object, Nev::Traversal::kDirectChildren) == 0;
    if (!writeObject(object, close)) return false;
    if (close) return true;
    Nev::AggregateList<T> aggregates = Nev::Detail::aggregatesOf(object);
    const std::function<bool(const T&)> writeChild = [this](const T& child) { return writeSubTreeR(child); };
    for (uint32 i = 0; i < aggregates.getCount(); ++i)
      if (!aggregates.getAggregate(i)->forEach(&object, writeChild)) return false;
    return endElement();
  }

 private:
  void check(int32 result) {
    if (result != 0) ok = false;
  }

  bool writeAllFields = false;
  Format* format;  // process-wide, outlives the writer
  IPtr<Xml::IWriter> xml;
  AttributeList attributes;
  bool ok = false;
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
