// The DirectWrite custom-collection loader and file enumerator over a host's
// font-file list (IFontFileList). Both keep a reference to the list; the
// entries it answers are borrowed.
#pragma once

#include "foundation/fobject.h"
#include "graphics/interfaces/font.h"

#include <dwrite.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class DWFontCollectionLoader : public FObject, public IDWriteFontCollectionLoader {
 public:
  MALVOR_FOBJECT_CLASS("DWFontCollectionLoader")

  DWFontCollectionLoader(IDWriteFactory* factory, FUnknown* fileList);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return FObject::addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FObject::release(); }

  // A new enumerator over the list for a key of 8 bytes (its content is not
  // read); S_FALSE and no enumerator for any other key size.
  HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key, UINT32 keySize,
                                                    IDWriteFontFileEnumerator** enumerator) override;

 private:
  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  IPtr<FUnknown> fileList;
};

// Walks the list from where it stands; files with the extension "ttf" or
// "otf" (any case) that DirectWrite can open become the current file.
class DWFontFileIterator : public FObject, public IDWriteFontFileEnumerator {
 public:
  MALVOR_FOBJECT_CLASS("DWFontFileIterator")

  DWFontFileIterator(IDWriteFactory* factory, FUnknown* fileList);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return FObject::addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FObject::release(); }

  // S_OK with *hasCurrentFile TRUE when a further file was found, S_FALSE
  // with FALSE after the last entry.
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasCurrentFile) override;
  // The current file with a new reference; S_FALSE without one or for a
  // null out.
  HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** file) override;

  // True for "ttf" and "otf" in any case.
  static bool isFontFileExtension(const char8* extension);

 private:
  Microsoft::WRL::ComPtr<IDWriteFontFile> openFile(IFontFileEntry* entry);

  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  Microsoft::WRL::ComPtr<IDWriteFontFile> currentFile;
  IPtr<FUnknown> fileList;
};

}  // namespace Graphics
}  // namespace Malvor
