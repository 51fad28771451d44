// A WIC imaging factory that makes nothing: every creation answers
// E_OUTOFMEMORY, as a system short of memory would.
#pragma once

#include <wincodec.h>

#include <cstring>

namespace Malvor {
namespace TestSupport {

// Stands in for the system's WIC factory where a test needs creation to fail. The creation methods
// ignore their arguments and leave the output pointer unwritten, so a caller has to go by the
// HRESULT. The object is made to be a plain local variable: its reference count is only kept for
// inspection and never ends its life.
class RefusingWICFactory : public IWICImagingFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Compares the 16 bytes of the two identifiers. IWICImagingFactory2 is not among the accepted
    // ones and gets E_NOINTERFACE with a null pointer.
    if (std::memcmp(&iid, &__uuidof(IUnknown), sizeof iid) == 0 ||
        std::memcmp(&iid, &__uuidof(IWICImagingFactory), sizeof iid) == 0) {
      // The caller receives a reference of its own and has to release it, or referenceCount stays
      // too high at the end of the test.
      AddRef();
      *out = static_cast<IWICImagingFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Plain arithmetic without interlocking, so the count is meant for use from one thread.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  // Reaching 0 deletes nothing. Whoever declared the object owns its storage and must keep it in
  // place until its users have let go.
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  // Gives 1 again once every user has returned its references, the remaining one being the
  // owner's. This lets a test find a reference that was kept or released once too often.
  ULONG referenceCount() const { return count; }

  HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR, const GUID*, DWORD, WICDecodeOptions,
                                                      IWICBitmapDecoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateDecoderFromStream(IStream*, const GUID*, WICDecodeOptions,
                                                    IWICBitmapDecoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateDecoderFromFileHandle(ULONG_PTR, const GUID*, WICDecodeOptions,
                                                        IWICBitmapDecoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateComponentInfo(REFCLSID, IWICComponentInfo**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateDecoder(REFGUID, const GUID*, IWICBitmapDecoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID, const GUID*, IWICBitmapEncoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreatePalette(IWICPalette**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateFormatConverter(IWICFormatConverter**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateBitmapClipper(IWICBitmapClipper**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateBitmapFlipRotator(IWICBitmapFlipRotator**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateStream(IWICStream**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateColorContext(IWICColorContext**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateColorTransformer(IWICColorTransform**) override { return E_OUTOFMEMORY; }
  // Refusals here are not counted: memoryCopiesRefused speaks of CreateBitmapFromMemory alone.
  HRESULT STDMETHODCALLTYPE CreateBitmap(UINT, UINT, REFWICPixelFormatGUID, WICBitmapCreateCacheOption,
                                         IWICBitmap**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSource(IWICBitmapSource*, WICBitmapCreateCacheOption,
                                                   IWICBitmap**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromSourceRect(IWICBitmapSource*, UINT, UINT, UINT, UINT,
                                                       IWICBitmap**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromMemory(UINT, UINT, REFWICPixelFormatGUID, UINT, UINT, BYTE*,
                                                   IWICBitmap**) override {
    // Counting shows that the request got as far as WIC. A null bitmap alone could also mean that
    // the code under test turned the description down earlier.
    ++memoryCopiesRefused;
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromHBITMAP(HBITMAP, HPALETTE, WICBitmapAlphaChannelOption,
                                                    IWICBitmap**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapFromHICON(HICON, IWICBitmap**) override { return E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE CreateComponentEnumerator(DWORD, DWORD, IEnumUnknown**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromDecoder(IWICBitmapDecoder*,
                                                                 IWICFastMetadataEncoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateFastMetadataEncoderFromFrameDecode(IWICBitmapFrameDecode*,
                                                                     IWICFastMetadataEncoder**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateQueryWriter(REFGUID, const GUID*, IWICMetadataQueryWriter**) override {
    return E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE CreateQueryWriterFromReader(IWICMetadataQueryReader*, const GUID*,
                                                        IWICMetadataQueryWriter**) override {
    return E_OUTOFMEMORY;
  }

  // Public so that a test can read it directly. It goes up by one for each call: a test that tries
  // four pixel formats once each expects 4.
  int memoryCopiesRefused = 0;

 private:
  // Starts with the owner's reference, as a COM object fresh from its creator does.
  ULONG count = 1;
};

}  // namespace TestSupport
}  // namespace Malvor
