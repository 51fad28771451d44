// The stand-in's composition target: binds a visual tree to a window. A
// window takes one target of each kind (topmost or not); the topmost tree is
// composed over the other.
#pragma once

#include "platform/dcomp/device_core.h"
#include "platform/dcomp/standin_visual.h"

#include "platform/dcomp/dcomp_declarations.h"

namespace Malvor {
namespace Platform {

class StandInTarget final : public IDCompositionTarget, public IStandInObject {
 public:
  static constexpr StandInKind kKind = StandInKind::target;

  // DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED when the window has a
  // stand-in target of that kind already; E_INVALIDARG for no window.
  static HRESULT create(std::shared_ptr<DeviceCore> device, HWND window, BOOL topmost, IDCompositionTarget** out);

  HWND window() const { return window_; }
  StandInVisual* root() const { return root_.Get(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* visual) override;

 private:
  StandInTarget(std::shared_ptr<DeviceCore> device, HWND window, bool topmost)
      : device_(std::move(device)), window_(window), topmost_(topmost) {}
  ~StandInTarget();

  ComReferenceCount count_;
  std::shared_ptr<DeviceCore> device_;
  HWND window_;
  bool topmost_;
  ComPtr<StandInVisual> root_;
};

}  // namespace Platform
}  // namespace Malvor
