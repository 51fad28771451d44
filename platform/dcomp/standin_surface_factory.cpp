/*
 * Makes surfaces that draw with the factory's own rendering device while sharing the DeviceCore of
 * the composition device it came from. Both creation methods pass the two on to
 * StandInSurface::create, which checks the arguments.
 */
#include "platform/dcomp/standin_surface_factory.h"

#include "platform/dcomp/standin_surface.h"

namespace Malvor {
namespace Platform {

HRESULT StandInSurfaceFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDCompositionSurfaceFactory))
    return answerInterface(static_cast<IDCompositionSurfaceFactory*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

ULONG StandInSurfaceFactory::Release() {
  ULONG left = count_.release();
  // Surfaces already made are unaffected, as they hold shared pointers of their own to both
  // devices.
  if (left == 0) delete this;
  return left;
}

HRESULT StandInSurfaceFactory::CreateSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode,
                                             IDCompositionSurface** surface) {
  return StandInSurface::create(device_, rendering_, width, height, format, alphaMode, false,
                                reinterpret_cast<void**>(surface));
}

HRESULT StandInSurfaceFactory::CreateVirtualSurface(UINT width, UINT height, DXGI_FORMAT format,
                                                    DXGI_ALPHA_MODE alphaMode,
                                                    IDCompositionVirtualSurface** surface) {
  // `true` makes create store an IDCompositionVirtualSurface pointer, matching the type behind the
  // cast; it also permits sizes of zero and sides up to 2^24.
  return StandInSurface::create(device_, rendering_, width, height, format, alphaMode, true,
                                reinterpret_cast<void**>(surface));
}

}  // namespace Platform
}  // namespace Malvor
