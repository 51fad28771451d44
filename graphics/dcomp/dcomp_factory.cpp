#include "graphics/dcomp/dcomp_factory.h"

#include <new>

namespace Malvor {
namespace Graphics {

// The composition factory (the visual tree) is not part of the library yet:
// without it the two creators answer null and the other calls E_FAIL.

IDirectCompositionSwapChain* DCompFactory::createCompositionSwapChain(HWND window) { return nullptr; }

IDirectCompositionSwapChain* DCompFactory::createChildCompositionSwapChain(IDirectCompositionSwapChain* parent) {
  return nullptr;
}

ResultCode DCompFactory::isRedrawAreaVisualizationEnabled() { return E_FAIL; }

ResultCode DCompFactory::setRedrawAreaVisualization(bool on) { return E_FAIL; }

ResultCode DCompFactory::waitForCommitCompletion() { return E_FAIL; }

ResultCode DCompFactory::getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) { return E_FAIL; }

IFactory2* createDCompFactory() { return new (std::nothrow) DCompFactory; }

}  // namespace Graphics
}  // namespace Malvor
