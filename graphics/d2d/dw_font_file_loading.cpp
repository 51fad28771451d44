/*
 * Feeds a host's font-file list to DirectWrite as a custom font collection. DirectWrite asks the
 * loader for an enumerator, then alternates MoveNext and GetCurrentFontFile until no file is left.
 * The reading position belongs to the list, not to the enumerator, so enumerators over one list
 * share it. Both classes answer two interface families through one FObject reference count.
 */
#include "graphics/d2d/dw_font_file_loading.h"

#include "graphics/common/font_file_entries.h"

#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

// The DirectWrite interface first, then whatever FObject answers.
template <class Self, class DWInterface>
HRESULT queryDirectWriteFirst(Self* self, const uint8* iid, void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // The classes have two bases, and the DirectWrite one sits at its own address within the object.
  // The cast below picks that address; returning self unchanged would give the caller the wrong
  // method table.
  if (std::memcmp(iid, &__uuidof(DWInterface), 16) == 0) {
    self->FObject::addRef();
    *obj = static_cast<DWInterface*>(self);
    return S_OK;
  }
  return self->FObject::queryInterface(iid, obj);
}

}  // namespace

DWFontCollectionLoader::DWFontCollectionLoader(IDWriteFactory* factory, FUnknown* fileList)
    : factory(factory), fileList(IPtr<FUnknown>::share(fileList)) {}

ResultCode DWFontCollectionLoader::queryInterface(const uint8 iid[16], void** obj) {
  return queryDirectWriteFirst<DWFontCollectionLoader, IDWriteFontCollectionLoader>(this, iid, obj);
}

HRESULT DWFontCollectionLoader::QueryInterface(REFIID iid, void** obj) {
  return queryInterface(reinterpret_cast<const uint8*>(&iid), obj);
}

HRESULT DWFontCollectionLoader::CreateEnumeratorFromKey(IDWriteFactory*, const void*, UINT32 keySize,
                                                        IDWriteFontFileEnumerator** enumerator) {
  if (!enumerator) return E_INVALIDARG;
  *enumerator = nullptr;
  // The out pointer is cleared before this test, so a refused key leaves null behind. The factory
  // argument is ignored in favour of the one given to the constructor.
  if (keySize != 8) return S_FALSE;
  *enumerator = new (std::nothrow) DWFontFileIterator(factory.Get(), fileList.get());
  return *enumerator ? S_OK : E_OUTOFMEMORY;
}

DWFontFileIterator::DWFontFileIterator(IDWriteFactory* factory, FUnknown* fileList)
    : factory(factory), fileList(IPtr<FUnknown>::share(fileList)) {}

ResultCode DWFontFileIterator::queryInterface(const uint8 iid[16], void** obj) {
  return queryDirectWriteFirst<DWFontFileIterator, IDWriteFontFileEnumerator>(this, iid, obj);
}

HRESULT DWFontFileIterator::QueryInterface(REFIID iid, void** obj) {
  return queryInterface(reinterpret_cast<const uint8*>(&iid), obj);
}

bool DWFontFileIterator::isFontFileExtension(const char8* extension) {
  return Graphics::isFontFileExtension(extension);
}

// Makes a file reference for one list entry, or returns null for an entry to be skipped. The null
// passed for the last write time leaves DirectWrite to find it out itself.
ComPtr<IDWriteFontFile> DWFontFileIterator::openFile(IFontFileEntry* entry) {
  ComPtr<IDWriteFontFile> file;
  char16 path[IFontFileEntry::kPathCapacity];
  // A path that fills the whole buffer has no terminator: cut, it could name
  // another file, so the entry is left out.
  if (!readFontFilePath(*entry, path) || path[IFontFileEntry::kPathCapacity - 1] != 0) return file;
  if (!factory || FAILED(factory->CreateFontFileReference(path, nullptr, &file))) file.Reset();
  return file;
}

HRESULT DWFontFileIterator::MoveNext(BOOL* hasCurrentFile) {
  ComPtr<IDWriteFontFile> found;
  // The list is stored as FUnknown and read as IFontFileList without a query, so the constructor
  // must be given a pointer to exactly that interface.
  IFontFileList* list = reinterpret_cast<IFontFileList*>(fileList.get());
  if (list) {
    // Unusable entries are passed over within one call: for a.ttf, b.txt and c.otf, the first call
    // stops at a.ttf, the second at c.otf and the third reports the end.
    for (IFontFileEntry* entry = list->nextEntry(); entry; entry = list->nextEntry()) {
      found = openFile(entry);
      if (found) break;
    }
  }
  // Assigned even when nothing was found, so GetCurrentFontFile has no file to give after the end.
  currentFile = found;
  if (hasCurrentFile) *hasCurrentFile = currentFile ? TRUE : FALSE;
  return currentFile ? S_OK : S_FALSE;
}

// The caller receives its own reference and must release it; the enumerator keeps the other one
// until the next MoveNext.
HRESULT DWFontFileIterator::GetCurrentFontFile(IDWriteFontFile** file) {
  if (!file) return S_FALSE;
  if (!currentFile) {
    *file = nullptr;
    return S_FALSE;
  }
  *file = currentFile.Get();
  (*file)->AddRef();
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
