// What the composition factory and its root visuals share: the factory's own
// devices, its owner and its list of roots.
#pragma once

#include "graphics/dcomp/dcomp_context.h"
#include "graphics/dcomp/visual.h"

#include <d3d11_1.h>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

struct FactoryRecord {
  ComPtr<ID2D1Factory1> direct2DFactory;
  ComPtr<ID3D11Device1> direct3D;
  ComPtr<ID3D11DeviceContext1> direct3DContext;
  ComPtr<IDXGIDevice> dxgi;
  ComPtr<ID2D1Device> direct2D;
  ComPtr<IDCompositionDesktopDevice> desktop;
  IContext* context = nullptr;
  std::vector<RootVisual*> roots;  // in creation order; each root leaves when it dies
  bool redrawAreaVisualization = false;
  bool recovering = false;

  ~FactoryRecord();

  // Builds the Direct3D, Direct2D and composition devices; false when one of
  // them cannot be made (the devices made so far stay, the rest are null).
  bool createDevices();
  // True while the devices of the last build are all there.
  bool devicesReady() const { return desktop != nullptr; }
  // Reports the Direct2D device as lost and releases every device.
  void releaseDevices();
  // After a failed commit: rebuilds the devices when the Direct3D device was
  // removed (or a rebuild is still owed), then every root with its children.
  // Nothing is rebuilt while the devices cannot be made.
  void recover();
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
