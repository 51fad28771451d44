#include "graphics/recorder/draw_data.h"

#include "foundation/stringobject.h"
#include "graphics/recorder/domain.h"

#include <exception>
#include <new>

namespace Malvor {
namespace Graphics {

DrawData* DrawData::create() { return new (std::nothrow) DrawData(); }

ResultCode DrawData::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IDrawData::iid)) || fuidBytesEqual(iid, fuidData(kLibraryDrawDataIid)) ||
      fuidBytesEqual(iid, fuidData(FUnknown::iid))) {
    addRef();
    *obj = static_cast<IDrawDataPrivate*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

uint32 DrawData::addRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 DrawData::release() {
  const uint32 left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

uint32 DrawData::getItemCount() {
  return document && document->commands ? document->commands->getCount() : 0;
}

bool DrawData::hasItem(uint32 index) { return index < getItemCount(); }

IString* DrawData::getItemText(uint32 index) try {
  if (!hasItem(index)) return nullptr;
  const IPtr<Recorder::Command>& command = document->commands->getItems()[index];
  if (!command) return nullptr;
  IPtr<StringObject> text(new (std::nothrow) StringObject());
  if (!text) return nullptr;
  text->text() = String(Recorder::describeObject(*command).c_str(), uint32(CP_UTF8));
  return static_cast<IString*>(text.detach());
} catch (const std::exception&) {
  return nullptr;
}

Geometry::VSize<double>* DrawData::getSize(Geometry::VSize<double>* result) {
  *result = document ? document->size : Geometry::VSize<double>();
  return result;
}

Geometry::VRect<double>* DrawData::getBounds(Geometry::VRect<double>* result) {
  *result = bounds;
  return result;
}

IPtr<IDrawDataPrivate> libraryDrawData(FUnknown* data) {
  IPtr<IDrawDataPrivate> own;
  if (data && data->queryInterface(fuidData(kLibraryDrawDataIid), reinterpret_cast<void**>(own.outPtr())) != S_OK)
    own.reset();
  return own;
}

}  // namespace Graphics
}  // namespace Malvor
