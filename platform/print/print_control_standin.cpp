/*
 * Stands in for a Direct2D print control by collecting pages in memory. Pages arrive through
 * AddPage and are read back, in the same order, by asking the object for its recording interface.
 * The list only grows, and each command list is kept alive until the object's last reference is
 * released.
 */
#include "platform/print/print_control_standin.h"

#include "platform/com_adopt.h"

#include <atomic>
#include <new>

namespace Malvor {
namespace Platform {

const GUID IPrintPageRecording::iid = {0x6f1d0b5e, 0x3c0a, 0x4d8e, {0x9a, 0x51, 0x2b, 0x7e, 0x44, 0xc1, 0xd9, 0xa3}};

namespace {

class StandInPrintControl final : public ID2D1PrintControl, public IPrintPageRecording {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** obj) override {
    if (!obj) return E_POINTER;
    // Both bases derive from IUnknown, so one must be chosen, and always the same one: COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(ID2D1PrintControl)) {
      *obj = static_cast<ID2D1PrintControl*>(this);
    } else if (riid == IPrintPageRecording::iid) {
      *obj = static_cast<IPrintPageRecording*>(this);
    } else {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++count); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result of the decrement is kept, because after it another thread may release the last
    // reference and delete the object.
    const ULONG left = ULONG(--count);
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE AddPage(ID2D1CommandList* commandList, D2D_SIZE_F pageSize, IStream*, D2D1_TAG*,
                                    D2D1_TAG*) override {
    if (!commandList) return E_INVALIDARG;
    try {
      // The ComPtr takes its own reference, so the caller may release the command list afterwards.
      // The exception is turned into an error code because it must not cross a COM call.
      pages.push_back(Page{pageSize, Microsoft::WRL::ComPtr<ID2D1CommandList>(commandList)});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  // Closing changes nothing: the pages stay readable.
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

  UINT32 STDMETHODCALLTYPE pageCount() override { return UINT32(pages.size()); }
  HRESULT STDMETHODCALLTYPE page(UINT32 index, RecordedPrintPage* out) override {
    if (!out || index >= pages.size()) return E_INVALIDARG;
    *out = RecordedPrintPage{pages[index].size, pages[index].commandList.Get()};
    return S_OK;
  }

 private:
  struct Page {
    D2D1_SIZE_F size;
    Microsoft::WRL::ComPtr<ID2D1CommandList> commandList;
  };
  // Starts at 1 for the creator, who must not add a reference of its own.
  std::atomic<LONG> count{1};
  std::vector<Page> pages;
};

}  // namespace

bool printControlIsAbsent(HRESULT result) { return result == E_NOTIMPL || result == E_NOINTERFACE; }

ID2D1PrintControl* createStandInPrintControl() {
  return new (std::nothrow) StandInPrintControl;
}

}  // namespace Platform
}  // namespace Malvor
