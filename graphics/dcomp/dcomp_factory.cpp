/*
 * Adds DirectComposition swap chains to the Direct2D factory. The first call that needs the
 * composition factory makes it and passes this object as its context, so reports of lost devices
 * and timer requests come back here and go on to the bitmap registry and the thread timers. To
 * create a swap chain, a visual is made first and wrap then puts it into a SwapChain. The public
 * composition calls answer null or E_FAIL while no composition factory can be made.
 */
#include "graphics/dcomp/dcomp_factory.h"

#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/dcomp/composition_swap_chain.h"
#include "graphics/dcomp/dcomp_timers.h"

#include <exception>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

// Takes a child's visual out of its parent when its swap chain dies; a root
// ignores it and goes with its last pointer.
void detachVisual(std::shared_ptr<DirectComposition::IVisual>& visual) {
  if (visual) visual->removeFromParent();
}

}  // namespace

// The composition factory goes while the rest of this object is intact, because releasing its
// devices calls back into deviceLost.
DCompFactory::~DCompFactory() { compositionFactory.reset(); }

DirectComposition::Factory* DCompFactory::getCompositionFactory() {
  if (!compositionFactory && gpuContext())
    compositionFactory = DirectComposition::Factory::create(gpuContext()->d2dFactory(), this);
  return compositionFactory.get();
}

IDirectCompositionSwapChain* DCompFactory::wrap(const std::shared_ptr<DirectComposition::IVisual>& visual) {
  if (!visual) return nullptr;
  // The swap chain takes the IFactory2 part as its owner and holds a reference to it, so this
  // factory, and the visual tree with it, outlives the visual.
  auto* chain = new (std::nothrow) DirectComposition::SwapChain(visual, detachVisual, static_cast<IFactory2*>(this));
  if (!chain) {
    // Without its swap chain a child must not stay listed in its parent.
    std::shared_ptr<DirectComposition::IVisual> orphan = visual;
    // detachVisual takes a non-const reference, hence the copy. For a root the call changes
    // nothing.
    detachVisual(orphan);
  }
  return chain;
}

IDirectCompositionSwapChain* DCompFactory::createCompositionSwapChain(HWND window) try {
  DirectComposition::Factory* factory = getCompositionFactory();
  return factory ? wrap(factory->createVisualForHWND(window)) : nullptr;
} catch (const std::exception&) {
  return nullptr;
}

IDirectCompositionSwapChain* DCompFactory::createChildCompositionSwapChain(IDirectCompositionSwapChain* parent) try {
  DirectComposition::Factory* factory = getCompositionFactory();
  if (!factory || !parent) return nullptr;
  // The parent arrives as a plain interface; one that does not offer IVisualAccessor has no visual
  // to attach to and is refused.
  QueryPtr<DirectComposition::IVisualAccessor> accessor(parent);
  if (!accessor) return nullptr;
  // The child starts at 0 by 0, so the client has to give it a size through setSize.
  return wrap(factory->createChildVisual(accessor->getVisual(), 0, 0));
} catch (const std::exception&) {
  return nullptr;
}

ResultCode DCompFactory::isRedrawAreaVisualizationEnabled() {
  // Even this query can build the devices, as getCompositionFactory makes them on first use.
  DirectComposition::Factory* factory = getCompositionFactory();
  if (!factory) return E_FAIL;
  return factory->redrawAreaVisualization() ? S_OK : S_FALSE;
}

ResultCode DCompFactory::setRedrawAreaVisualization(bool on) {
  DirectComposition::Factory* factory = getCompositionFactory();
  if (!factory) return E_FAIL;
  return factory->setRedrawAreaVisualization(on) ? S_OK : S_FALSE;
}

ResultCode DCompFactory::waitForCommitCompletion() {
  DirectComposition::Factory* factory = getCompositionFactory();
  return factory ? factory->waitForCommitCompletion() : E_FAIL;
}

ResultCode DCompFactory::getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) {
  DirectComposition::Factory* factory = getCompositionFactory();
  return factory ? factory->getFrameStatistics(statistics) : E_FAIL;
}

void DCompFactory::deviceLost(FUnknown* direct2DDevice) {
  // The tree hands its Direct2D device over as an FUnknown; it is a COM object.
  auto* unknown = reinterpret_cast<IUnknown*>(direct2DDevice);
  if (!unknown) return;
  Microsoft::WRL::ComPtr<ID2D1Device> device;
  // Asking the object for ID2D1Device gives the registry the proper interface pointer. The
  // reference gained by the query is dropped when device goes out of scope.
  if (SUCCEEDED(unknown->QueryInterface(__uuidof(ID2D1Device), reinterpret_cast<void**>(device.GetAddressOf()))))
    D2DDeviceBitmapRegistry::deviceDestroyed(device.Get());
}

uint64 DCompFactory::setTimer(uint32 milliseconds, DirectComposition::TimerCallback callback) {
  return DirectComposition::setThreadTimer(milliseconds, std::move(callback));
}

void DCompFactory::killTimer(uint64 timerId) { DirectComposition::killThreadTimer(timerId); }

IFactory2* createDCompFactory() { return new (std::nothrow) DCompFactory; }

}  // namespace Graphics
}  // namespace Malvor
