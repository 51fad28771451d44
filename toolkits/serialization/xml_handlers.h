// What an XML archive reports while it reads: the tags as they come, the
// objects made for them, and where each child object goes.
#pragma once

#include "foundation/corestring.h"
#include "foundation/ireference.h"

#include <map>

namespace Malvor {
namespace Wex {

// Places a child object into its parent. True when the parent took it; a
// child nobody takes is released by the reader at its end tag.
template <class T>
class ICompositorHandler : public virtual Core::IReference {
 public:
  virtual bool compose(T* parent, T* child) = 0;
};

namespace XML {

// A start tag's attributes by name (byte-wise order), empty names and values
// left out. The views live only during the call.
using AttributeMap = std::map<Core::StringView, Core::StringView>;

class ITagHandler : public virtual Core::IReference {
 public:
  virtual void startTag(Core::StringView name, const AttributeMap& attributes) = 0;
  virtual void endTag(Core::StringView name) = 0;
  virtual void text(Core::StringView text) = 0;
  virtual void comment(Core::StringView text) = 0;
};

// The objects are borrowed: the reader holds them while their elements are
// open. objectStarted and objectEnded come in pairs, innermost first, also
// when a read fails; rootEnded comes only for a root whose element ended.
template <class T>
class IObjectHandler : public ITagHandler, public ICompositorHandler<T> {
 public:
  virtual void rootStarted(T* root) = 0;
  virtual void rootEnded(T* root) = 0;
  virtual void objectStarted(T* object, const AttributeMap& attributes) = 0;
  virtual void objectEnded(T* object) = 0;
};

// Handlers that do nothing, to derive from; counting is left to the
// derived class.
class TagHandlerAdapter : public ITagHandler {
 public:
  void startTag(Core::StringView, const AttributeMap&) override {}
  void endTag(Core::StringView) override {}
  void text(Core::StringView) override {}
  void comment(Core::StringView) override {}
};

template <class T>
class ObjectHandlerAdapter : public IObjectHandler<T> {
 public:
  void startTag(Core::StringView, const AttributeMap&) override {}
  void endTag(Core::StringView) override {}
  void text(Core::StringView) override {}
  void comment(Core::StringView) override {}
  bool compose(T*, T*) override { return false; }
  void rootStarted(T*) override {}
  void rootEnded(T*) override {}
  void objectStarted(T*, const AttributeMap&) override {}
  void objectEnded(T*) override {}
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
