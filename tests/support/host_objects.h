// Small host-side objects that the library's interfaces take from a host.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/filepath.h"
#include "graphics/interfaces/recorder.h"

#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

// A host's object list: keeps a reference to everything added.
class ObjectList
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IObjectList>> {
 public:
  ~ObjectList() override {
    for (FUnknown* o : objects) o->release();
  }
  int32 getCount() override { return int32(objects.size()); }
  FUnknown* getAt(int32 index) override {
    return index >= 0 && size_t(index) < objects.size() ? objects[size_t(index)] : nullptr;
  }
  ResultCode add(FUnknown* object) override {
    if (!object) return E_INVALIDARG;
    object->addRef();
    objects.push_back(object);
    return S_OK;
  }
  std::vector<FUnknown*> objects;
};

// A host's file name object for createBitmapFromFile.
class FilePath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFilePath>> {
 public:
  explicit FilePath(std::wstring name) : name(std::move(name)) {}
  ResultCode getPath(char16* buffer) override {
    if (name.size() >= size_t(Graphics::IFilePath::kMaxLength)) return E_FAIL;
    for (size_t i = 0; i < name.size(); ++i) buffer[i] = name[i];
    return S_OK;
  }
  std::wstring name;
};

}  // namespace TestSupport
}  // namespace Malvor
