/*
 * Builds a chain of devices, from Direct3D through DXGI and Direct2D to DirectComposition, and
 * hangs the root visuals of windows and their children on it. Factory owns the shared
 * FactoryRecord, while roots reach it through a plain pointer, so the record has to outlive them.
 * The record lists roots without owning them: createVisualForHWND adds one, and the callback given
 * to that root takes it out. After a device loss, recover replaces the chain and has each listed
 * root create its target and children again.
 */
#include "graphics/dcomp/composition_factory.h"

#include "graphics/dcomp/root_visual.h"
#include "platform/dcomp/composition_platform.h"

#include <algorithm>
#include <new>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

FactoryRecord::~FactoryRecord() {
  // The report goes out while direct2D still holds the device, so the receiver gets a live object.
  // The devices are then released in reverse order of creation, the composition device first.
  if (context && direct2D) context->deviceLost(reinterpret_cast<FUnknown*>(direct2D.Get()));
  desktop.Reset();
  direct2D.Reset();
  dxgi.Reset();
  direct3DContext.Reset();
  direct3D.Reset();
  direct2DFactory.Reset();
}

// A failure midway leaves the earlier members filled. Callers clear up after it: create destroys
// the record, and recover calls releaseDevices.
bool FactoryRecord::createDevices() {
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                      D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                      D3D_FEATURE_LEVEL_9_1};
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> deviceContext;
  // Direct2D can only share a Direct3D device made with BGRA support. Just a hardware driver is
  // asked for, so without one the call fails instead of falling back to software.
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                               D3D11_CREATE_DEVICE_BGRA_SUPPORT |
                                   D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS,
                               levels, UINT(std::size(levels)), D3D11_SDK_VERSION, &device, nullptr,
                               &deviceContext)))
    return false;
  if (FAILED(device.As(&direct3D)) || FAILED(deviceContext.As(&direct3DContext)) || FAILED(device.As(&dxgi)))
    return false;
  if (FAILED(direct2DFactory->CreateDevice(dxgi.Get(), &direct2D))) return false;
  return SUCCEEDED(Platform::createCompositionDesktopDevice(direct2D.Get(), __uuidof(IDCompositionDesktopDevice),
                                                            reinterpret_cast<void**>(desktop.GetAddressOf())));
}

// Keeps direct2DFactory, which createDevices needs to build the next chain. Resetting empty
// pointers does nothing, so this also clears a half-built chain.
void FactoryRecord::releaseDevices() {
  if (context && direct2D) context->deviceLost(reinterpret_cast<FUnknown*>(direct2D.Get()));
  desktop.Reset();
  direct2D.Reset();
  dxgi.Reset();
  direct3DContext.Reset();
  direct3D.Reset();
}

void FactoryRecord::recover() {
  // Rebuilding commits the rebuilt roots; a commit failing in there must not
  // start another rebuild.
  if (recovering) return;
  recovering = true;
  // Working devices are kept, and then only the roots are rebuilt. A new chain is made when a
  // device is missing or Direct3D reports its device as removed.
  bool rebuildDevices = !devicesReady() || !direct3D || FAILED(direct3D->GetDeviceRemovedReason());
  if (rebuildDevices) {
    releaseDevices();
    if (!createDevices()) {
      // Commits and paints try again while the devices are missing.
      releaseDevices();
      recovering = false;
      return;
    }
  }
  // The loop runs over a copy, so a change to the list during the rebuild does not invalidate its
  // iterators.
  std::vector<RootVisual*> current = roots;
  for (RootVisual* root : current) {
    bool overlay = root->hasOverlay();
    root->setRedrawAreaOverlay(false);
    root->createTarget();
    RootVisual::rebuildChildren(*root, *root);
    root->setRedrawAreaOverlay(overlay);
  }
  recovering = false;
}

Factory::Factory(std::unique_ptr<FactoryRecord> record) : record_(std::move(record)) {}

Factory::~Factory() = default;

std::unique_ptr<Factory> Factory::create(ID2D1Factory1* direct2DFactory, IContext* context) {
  if (!direct2DFactory) return nullptr;
  std::unique_ptr<FactoryRecord> record(new (std::nothrow) FactoryRecord);
  if (!record) return nullptr;
  record->direct2DFactory = direct2DFactory;
  record->context = context;
  if (!record->createDevices()) return nullptr;  // the record reports a Direct2D device it made
  std::unique_ptr<Factory> factory(new (std::nothrow) Factory(std::move(record)));
  return factory;
}

std::shared_ptr<IVisual> Factory::createVisualForHWND(HWND window) {
  FactoryRecord* record = record_.get();
  auto root = std::make_shared<RootVisual>(record, [record](RootVisual* dying) {
    // The root may be absent from the list: one whose createTarget fails is dropped before it is
    // added.
    auto found = std::find(record->roots.begin(), record->roots.end(), dying);
    if (found != record->roots.end()) record->roots.erase(found);
  }, window);
  if (!root->createTarget()) return nullptr;
  root->setRedrawAreaOverlay(record->redrawAreaVisualization);
  record->roots.push_back(root.get());
  return root;
}

std::shared_ptr<IVisual> Factory::createChildVisual(const std::shared_ptr<IVisual>& parent, int32 width,
                                                    int32 height) {
  // This check is what makes the static_cast to Visual further down valid.
  if (!parent || !dynamic_cast<Visual*>(parent.get())) return nullptr;
  auto* root = dynamic_cast<RootVisual*>(parent->getRoot());
  if (!root) return nullptr;
  Layer layer = root->createLayer(width, height);
  if (!layer) return nullptr;
  record_->desktop->CreateAnimation(&layer->animation);
  auto child = std::make_shared<Visual>(parent, std::move(layer));
  Visual::insertChild(*static_cast<Visual*>(parent.get()), *child);
  return child;
}

bool Factory::setRedrawAreaVisualization(bool on) {
  if (record_->redrawAreaVisualization == on) return true;
  // Stored before the loop because createVisualForHWND hands this value to roots made later; the
  // loop reaches only those that exist now.
  record_->redrawAreaVisualization = on;
  std::vector<RootVisual*> current = record_->roots;
  for (RootVisual* root : current) root->setRedrawAreaOverlay(on);
  return true;
}

ResultCode Factory::waitForCommitCompletion() {
  // The composition device is null after a recover that could not make new devices, hence the
  // E_FAIL.
  return record_->desktop ? record_->desktop->WaitForCommitCompletion() : E_FAIL;
}

ResultCode Factory::getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) {
  return record_->desktop ? record_->desktop->GetFrameStatistics(statistics) : E_FAIL;
}

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
