// Reads domain objects from XML: an object for every element named by an
// entity of the domain, its attributes read into its fields, each object
// handed to the compositor to be placed into the nearest enclosing object.
#pragma once

#include "foundation/ibstream.h"
#include "toolkits/reflection/objectcreator.h"
#include "toolkits/reflection/threadusecounter.h"
#include "toolkits/serialization/xml_attributes.h"
#include "toolkits/serialization/xml_handlers.h"
#include "xml/iparser.h"
#include "xml/providers.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Malvor {
namespace Wex {
namespace XML {

template <class T>
class IReader {
 public:
  virtual ~IReader() {}
  // The root read from the stream, with one reference the caller owns; null
  // when the XML is malformed or its document element makes no object.
  virtual T* read() = 0;
  // The handler (object handler and compositor) of later reads; null for
  // none, which leaves every child unplaced.
  virtual void setObjectHandler(IObjectHandler<T>* handler) = 0;
};

// Objects live only as long as somebody holds them: the reader holds each
// one while its element is open, a parent's aggregate holds a child placed
// into it, and the caller the root. So a child no aggregate takes, an object
// outside the root and, after a failed read, every object made goes again.
//
// Each element named by an entity takes one place on the reader's stack,
// also when the entity makes no object (a class without creator): such an
// element holds a mark, is skipped when children look for the enclosing
// object, and reports nothing to the handler. Elements of other names take
// no place; objects inside them go to the nearest enclosing object.
template <class Format>
class Reader : public IReader<typename Format::ObjectType> {
 public:
  using T = typename Format::ObjectType;

  // Objects nested deeper than this make the read fail: releasing or
  // writing a tree recurses once per level.
  static constexpr size_t kMaxObjectDepth = 256;

  Reader(IBStream* stream, Nev::IObjectCreator<T>* creator, Format* format)
      : stream(IPtr<IBStream>::share(stream)), creator(creator), format(format) {
    Xml::createParser(parser);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void setObjectHandler(IObjectHandler<T>* handler) override {
    objectHandler = IPtr<IObjectHandler<T>>::share(handler);
    compositor = IPtr<ICompositorHandler<T>>::share(handler);
  }

  // Later reads fail at a document type declaration (for formats that never
  // have one, so that no entity of the file's own is ever expanded).
  void refuseDocumentType() {
    if (parser) parser->setDocumentTypeRefused(true);
  }

  T* read() override {
    UseCount counted;
    reset();
    if (!parser || !stream || !creator || !format) return nullptr;
    if (!xmlHandler) xmlHandler.reset(new (std::nothrow) XMLHandler(*this));
    if (!xmlHandler) return nullptr;
    Xml::ParseResult result;
    parser->setProcessor(xmlHandler.get());
    parser->parse(result, stream, Xml::kEncodingFromDocument);
    parser->setProcessor(nullptr);
    if (!result.ok || failed) {
      endOpenObjects();
      root.reset();
      return nullptr;
    }
    reset();
    return root.detach();
  }

 private:
  // The calling thread's count of reads in progress, raised for one read.
  struct UseCount {
    UseCount() { Nev::ThreadUseCounter::instance().increment(); }
    ~UseCount() { Nev::ThreadUseCounter::instance().decrement(); }
  };

  // The parser's events, each a complete call: nothing may unwind through
  // the parser, so a failure inside (memory) fails the read and stops it.
  class XMLHandler : public Xml::IProcessor {
   public:
    explicit XMLHandler(Reader& reader) : reader(reader) {}

    // Empty names and values are left out; of a repeated name the last
    // value counts.
    int32 startElement(Core::StringView name, const Xml::Attributes& attributes) override {
      return guarded([&] {
        map.clear();
        for (const auto& [attribute, value] : attributes)
          if (!attribute.empty() && !value.empty()) map.set(attribute, value);
        reader.onStartElement(name, map);
      });
    }
    int32 endElement(Core::StringView name) override {
      return guarded([&] { reader.onEndElement(name); });
    }
    int32 comment(Core::StringView text) override {
      return guarded([&] {
        if (reader.objectHandler) reader.objectHandler->comment(text);
      });
    }
    int32 characterData(Core::StringView text) override {
      return guarded([&] {
        if (reader.objectHandler) reader.objectHandler->text(text);
      });
    }

   private:
    template <class Fn>
    int32 guarded(Fn&& fn) {
      if (reader.failed) return kStop;
      try {
        fn();
      } catch (...) {
        reader.failed = true;
      }
      return reader.failed ? kStop : 0;
    }

    Reader& reader;
    AttributeMap map;  // one for every tag: its room is kept
  };

  void onStartElement(Core::StringView name, const AttributeMap& attributes) {
    const bool isDocumentElement = elementDepth++ == 0;
    if (objectHandler) objectHandler->startTag(name, attributes);
    Nev::ReflectedEntity* entity = creator->getEntities().findByName(name);
    tookPlace.push_back(entity != nullptr);
    if (!entity) return;
    IPtr<T> object(creator->create(entity));
    if (object && objects.size() >= kMaxObjectDepth) {
      failed = true;
      return;
    }
    placeIsObject.push_back(false);
    if (!object) return;
    assignAttributes(*format, *object, attributes, true);
    if (!objects.empty() && compositor) compositor->compose(objects.back().get(), object.get());
    T* started = object.get();
    if (isDocumentElement) root = object;
    objects.push_back(std::move(object));
    placeIsObject.back() = true;
    if (objectHandler) {
      objectHandler->objectStarted(started, attributes);
      if (isDocumentElement) objectHandler->rootStarted(started);
    }
  }

  void onEndElement(Core::StringView name) {
    if (elementDepth > 0) --elementDepth;
    // The parser pairs every end tag with its start tag, which remembered
    // whether its name took a place.
    bool named = false;
    if (!tookPlace.empty()) {
      named = tookPlace.back();
      tookPlace.pop_back();
    }
    if (!placeIsObject.empty() && named) {
      const bool isObject = placeIsObject.back();
      placeIsObject.pop_back();
      if (isObject && !objects.empty()) {
        IPtr<T> object = std::move(objects.back());
        objects.pop_back();
        if (objectHandler) {
          objectHandler->objectEnded(object.get());
          if (object.get() == root.get()) objectHandler->rootEnded(object.get());
        }
      }
    }
    if (objectHandler) objectHandler->endTag(name);
  }

  // After a failure: the open objects end, innermost first, and go.
  void endOpenObjects() {
    while (!objects.empty()) {
      IPtr<T> object = std::move(objects.back());
      objects.pop_back();
      if (objectHandler) objectHandler->objectEnded(object.get());
    }
    reset();
  }

  void reset() {
    objects.clear();
    placeIsObject.clear();
    tookPlace.clear();
    elementDepth = 0;
    failed = false;
  }

  IPtr<IBStream> stream;
  Nev::IObjectCreator<T>* creator;  // the domain's, outlives the reader
  Format* format;                   // process-wide, outlives the reader
  IPtr<IObjectHandler<T>> objectHandler;
  IPtr<ICompositorHandler<T>> compositor;
  IPtr<Xml::IParser> parser;
  std::unique_ptr<XMLHandler> xmlHandler;
  // One entry per open element named by an entity: whether it holds an
  // object (the next one of objects) or a mark.
  std::vector<bool> placeIsObject;
  // One entry per open element: whether its name is an entity's.
  std::vector<bool> tookPlace;
  std::vector<IPtr<T>> objects;  // the open objects, innermost last
  IPtr<T> root;
  size_t elementDepth = 0;
  bool failed = false;
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
