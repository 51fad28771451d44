// What an XML archive reports while it reads: the tags as they come, the
// objects made for them, and where each child object goes.
#pragma once

#include "foundation/corestring.h"
#include "foundation/ireference.h"
#include "foundation/name_index.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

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
// left out. The views live only during the call. A sorted array rather than
// a tree: a tag has few attributes, and the reader keeps one map for all its
// tags, so that reading a tag allocates nothing.
class AttributeMap {
 public:
  using value_type = std::pair<Core::StringView, Core::StringView>;
  using const_iterator = std::vector<value_type>::const_iterator;

  const_iterator begin() const { return entries.begin(); }
  const_iterator end() const { return entries.end(); }
  size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  void clear() { entries.clear(); }
  // The value of name, or end().
  const_iterator find(std::string_view name) const {
    const auto at = lowerBound(name);
    return at != entries.end() && Core::sameText(at->first, name) ? at : entries.end();
  }
  // Sets name to value; a name given again takes the later value. A new
  // name is appended and moved down to its place: tags are short, and the
  // entries move without a call into the C library.
  void set(Core::StringView name, Core::StringView value) {
    auto at = lowerBound(name);
    if (at != entries.end() && Core::sameText(at->first, name)) {
      at->second = value;
      return;
    }
    const size_t place = size_t(at - entries.begin());
    entries.emplace_back(name, value);
    for (size_t i = entries.size() - 1; i > place; --i) std::swap(entries[i], entries[i - 1]);
  }

 private:
  std::vector<value_type>::const_iterator lowerBound(std::string_view name) const {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const value_type& e, std::string_view n) { return Core::textLess(e.first, n); });
  }
  std::vector<value_type>::iterator lowerBound(std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const value_type& e, std::string_view n) { return Core::textLess(e.first, n); });
  }

  std::vector<value_type> entries;
};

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
