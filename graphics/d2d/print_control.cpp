#include "graphics/d2d/print_control.h"

#include "graphics/d2d/d2d_draw_device.h"
#include "platform/com_adopt.h"
#include "platform/print/print_control_standin.h"

#include <cmath>

namespace Malvor {
namespace Graphics {

namespace {

bool isUsableResolution(double dpi) { return std::isfinite(dpi) && dpi > 0; }

}  // namespace

ID2DPrintControl* PrintControl::create(GpuContext* context, IPrintDocumentPackageTarget* target,
                                       const Geometry::VSize<double>& pageSize,
                                       const Geometry::VSize<double>& dotsPerInch) {
  // A resolution of zero, below zero or not finite would scale every page
  // to nothing or to infinity.
  if (!context || !target || !isUsableResolution(dotsPerInch.width) || !isUsableResolution(dotsPerInch.height))
    return nullptr;
  ID2D1Device* device = context->d2dDevice();
  if (!device) return nullptr;
  IPtr<PrintControl> control(new PrintControl);

  ID2D1PrintControl* print = nullptr;
  const HRESULT created = device->CreatePrintControl(context->wicFactory(), target, nullptr, &print);
  if (SUCCEEDED(created) && print)
    control->printControl = adoptCom(print);
  else if (Platform::printControlIsAbsent(created))
    control->printControl = adoptCom(Platform::createStandInPrintControl());
  if (!control->printControl) return nullptr;

  ID2D1DeviceContext* dc = nullptr;
  if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc)) || !dc) return nullptr;
  control->deviceContext = adoptCom(dc);

  IPtr<IDrawDevice> drawDevice(D2DDrawDevice::createForRenderTarget(dc));
  control->pageWidth = 96.0 / dotsPerInch.width * pageSize.width;
  control->pageHeight = 96.0 / dotsPerInch.height * pageSize.height;
  control->dpiX = dotsPerInch.width;
  control->dpiY = dotsPerInch.height;
  control->drawDevice = QueryPtr<IPermanentDrawDevice>(drawDevice.get());
  if (!control->drawDevice) return nullptr;
  return control.detach();
}

IDrawDevice* PrintControl::beginPage() {
  commandList.Reset();
  ID2D1CommandList* list = nullptr;
  if (FAILED(deviceContext->CreateCommandList(&list)) || !list) return nullptr;
  commandList = adoptCom(list);
  deviceContext->SetTarget(list);

  drawDevice->beginDraw();
  drawDevice->saveGlobalState();
  Geometry::VTransform<double> scale;
  scale.xx = 96.0 / dpiX;
  scale.yy = 96.0 / dpiY;
  drawDevice->concatTransformMatrix(scale);
  drawDevice->saveGlobalState();
  return drawDevice.get();
}

ResultCode PrintControl::endPage(IDrawDevice* device) {
  if (!device || device != static_cast<IDrawDevice*>(drawDevice.get())) return E_INVALIDARG;
  drawDevice->restoreGlobalState();
  drawDevice->restoreGlobalState();
  drawDevice->endDraw();
  if (!commandList) return E_FAIL;
  commandList->Close();
  const HRESULT added = printControl->AddPage(
      commandList.Get(), D2D1::SizeF(float(pageWidth), float(pageHeight)), nullptr, nullptr, nullptr);
  commandList.Reset();
  return FAILED(added) ? S_FALSE : S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
