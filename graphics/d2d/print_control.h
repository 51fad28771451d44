// Pages drawn with a Direct2D draw device into command lists and added to a
// host's print job.
#pragma once

#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/gpu_context.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/presentation.h"

#include <d2d1_1.h>
#include <documenttarget.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class PrintControl
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ID2DPrintControl>> {
 public:
  // A new print control for the job with pages of pageSize pixels at
  // dotsPerInch, with one reference; null when the context has no Direct2D
  // device, a resolution is not positive and finite, or the print control,
  // the device context or the draw device cannot be made.
  static ID2DPrintControl* create(GpuContext* context, IPrintDocumentPackageTarget* target,
                                  const Geometry::VSize<double>& pageSize, const Geometry::VSize<double>& dotsPerInch);

  // Starts a page recorded into a fresh command list; the draw device
  // (borrowed, the same object for every page), or null when no command
  // list can be made.
  IDrawDevice* beginPage() override;
  // Adds the page to the job: E_INVALIDARG for a device other than this
  // control's (the page stays open), E_FAIL without a page begun, the
  // platform's failure when the page could not be recorded or its command
  // list closed (the page is dropped), S_FALSE when the job refused the page.
  ResultCode endPage(IDrawDevice* device) override;

  // The Direct2D print control the pages go to (borrowed).
  ID2D1PrintControl* d2dPrintControl() const { return printControl.Get(); }
  // The page size in device-independent pixels (1/96 inch).
  Geometry::VSize<double> pageSizeDips() const { return {pageWidth, pageHeight}; }

 private:
  PrintControl() = default;

  // Released in reverse order: draw device, command list, device context,
  // print control.
  Microsoft::WRL::ComPtr<ID2D1PrintControl> printControl;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> deviceContext;
  Microsoft::WRL::ComPtr<ID2D1CommandList> commandList;
  IPtr<D2DDrawDevice> drawDevice;
  double pageWidth = 0;
  double pageHeight = 0;
  double dpiX = 96;
  double dpiY = 96;
};

}  // namespace Graphics
}  // namespace Malvor
