/*
 * Ties a visual tree to a window for as long as the target lives. create() registers the target
 * with the window presenter and in its device's list, and the destructor undoes both. Neither
 * place keeps the target alive: that is up to its COM count. SetRoot() keeps the root visual's
 * rootOf pointer matched to root_, which stops a visual from serving two targets.
 */
#include "platform/dcomp/standin_target.h"

#include "platform/dcomp/dcomp_declarations.h"
#include "platform/dcomp/window_presenter.h"

#include <algorithm>
#include <new>

namespace Malvor {
namespace Platform {

HRESULT StandInTarget::create(std::shared_ptr<DeviceCore> device, HWND window, BOOL topmost,
                              IDCompositionTarget** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!window || !IsWindow(window)) return E_INVALIDARG;
  auto* target = new (std::nothrow) StandInTarget(device, window, topmost != FALSE);
  if (!target) return E_OUTOFMEMORY;
  HRESULT attached = S_OK;
  try {
    // Room in the device's list first: once attached, adding cannot fail.
    device->targets.reserve(device->targets.size() + 1);
    if (!WindowPresenter::instance().attach(window, target->topmost_, target))
      attached = DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED;
  } catch (const std::bad_alloc&) {
    attached = E_OUTOFMEMORY;
  }
  if (FAILED(attached)) {
    // The destructor takes a null window as the sign that neither registration took place.
    target->window_ = nullptr;  // not attached: nothing to detach when it goes
    target->Release();
    return attached;
  }
  device->targets.push_back(target);
  *out = target;
  return S_OK;
}

StandInTarget::~StandInTarget() {
  // The root may outlive the target if others hold it, so its pointer back must not be left
  // dangling.
  if (root_) root_->rootOf = nullptr;
  if (window_) {
    WindowPresenter::instance().detach(window_, topmost_, this);
    auto& targets = device_->targets;
    targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
  }
}

HRESULT StandInTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDCompositionTarget))
    return answerInterface(static_cast<IDCompositionTarget*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

ULONG StandInTarget::Release() {
  ULONG left = count_.release();
  if (left == 0) delete this;
  return left;
}

HRESULT StandInTarget::SetRoot(IDCompositionVisual* visual) {
  StandInVisual* root = nullptr;
  if (visual) {
    root = standInCast<StandInVisual>(visual);
    // A root may not be another visual's child or another target's root. Setting this target's
    // present root again is allowed.
    if (!root || root->parent() || (root->rootOf && root->rootOf != this)) return E_INVALIDARG;
  }
  // The old root is unmarked before root_ lets go of it, as that may destroy it. Marking the new
  // one last also makes setting the same visual twice come out right.
  if (root_) root_->rootOf = nullptr;
  root_ = root;
  if (root) root->rootOf = this;
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
