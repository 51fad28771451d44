// The host's own list of objects, which the library fills (the codecs of a
// bitmap factory, the resources of a recording), and the context object that
// makes such lists for the recorder.
#pragma once

#include "graphics/interfaces/recorder.h"

#include <vector>

namespace DemoHost {

class ObjectList : public Malvor::FUnknownImpl::ImplementsImpl<Malvor::QueryInterfaceEnd<Malvor::RefCounted>,
                                                               Malvor::Directly<Malvor::Graphics::IObjectList>> {
 public:
  Malvor::int32 getCount() override { return Malvor::int32(objects.size()); }
  Malvor::FUnknown* getAt(Malvor::int32 index) override {
    return index >= 0 && index < getCount() ? objects[size_t(index)].get() : nullptr;
  }
  Malvor::ResultCode add(Malvor::FUnknown* object) override {
    objects.push_back(Malvor::IPtr<Malvor::FUnknown>::share(object));
    return S_OK;
  }

 private:
  std::vector<Malvor::IPtr<Malvor::FUnknown>> objects;
};

// Makes object lists on the library's request.
class ResourceFactory
    : public Malvor::FUnknownImpl::ImplementsImpl<Malvor::QueryInterfaceEnd<Malvor::RefCounted>,
                                                  Malvor::Directly<Malvor::Graphics::IResourceFactory>> {
 public:
  Malvor::ResultCode createInstance(const Malvor::uint8 iid[16], void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!Malvor::fuidBytesEqual(iid, Malvor::fuidData(Malvor::Graphics::IObjectList::iid))) return E_NOINTERFACE;
    *out = static_cast<Malvor::Graphics::IObjectList*>(new ObjectList());
    return S_OK;
  }
};

}  // namespace DemoHost
