// Where the system has no Direct2D print control (CreatePrintControl answers
// E_NOTIMPL or E_NOINTERFACE without having asked the host's job anything),
// this one serves: it keeps the pages it is given, their size
// and command list, instead of adding them to a print job.
#pragma once

#include <d2d1_1.h>

#include <vector>

namespace Malvor {
namespace Platform {

// One page handed to the stand-in's AddPage.
struct RecordedPrintPage {
  D2D1_SIZE_F size;
  ID2D1CommandList* commandList;  // borrowed from the recording, which holds a reference
};

// What the stand-in answers besides ID2D1PrintControl and IUnknown: the
// pages recorded so far, in order. Identifier {6F1D0B5E-3C0A-4D8E-9A51-2B7E44C1D9A3}.
struct IPrintPageRecording : public IUnknown {
  virtual UINT32 STDMETHODCALLTYPE pageCount() = 0;
  // E_INVALIDARG for an index past the last page or a null out.
  virtual HRESULT STDMETHODCALLTYPE page(UINT32 index, RecordedPrintPage* out) = 0;
  static const GUID iid;
};

// Whether CreatePrintControl's answer means the platform has no print control.
bool printControlIsAbsent(HRESULT result);

// A new stand-in with one reference, or null when out of memory.
ID2D1PrintControl* createStandInPrintControl();

}  // namespace Platform
}  // namespace Malvor
