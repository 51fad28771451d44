/*
 * Serves a recording's commands as text by index, writing the line through
 * Recorder::describeObject(), and lets the library tell its own draw data from a host's by a
 * private identifier that queryInterface() answers.
 */
#include "graphics/recorder/draw_data.h"

#include "foundation/stringobject.h"
#include "graphics/recorder/domain.h"

#include <exception>
#include <new>

namespace Malvor {
namespace Graphics {

DrawData* DrawData::create() { return new (std::nothrow) DrawData(); }

ResultCode DrawData::queryInterface(const uint8 iid[16], void** obj) {
  // A null iid is not compared and goes on to the base as it is.
  const bool libraryIid = iid && fuidBytesEqual(iid, fuidData(kLibraryDrawDataIid));
  return ImplementsImpl::queryInterface(libraryIid ? fuidData(IDrawData::iid) : iid, obj);
}

uint32 DrawData::getItemCount() {
  return document && document->commands ? document->commands->getCount() : 0;
}

bool DrawData::hasItem(uint32 index) { return index < getItemCount(); }

// The catch around the whole body also covers the conversion to text, so running out of memory
// there gives null and no exception crosses the interface.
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
  // Only S_OK counts: an object that refuses the identifier gives null, so its public table is not
  // taken for the private one.
  if (data && data->queryInterface(fuidData(kLibraryDrawDataIid), reinterpret_cast<void**>(own.outPtr())) != S_OK)
    own.reset();
  return own;
}

}  // namespace Graphics
}  // namespace Malvor
