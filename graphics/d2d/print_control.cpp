#include "graphics/d2d/print_control.h"

#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/print_target_watch.h"
#include "platform/com_adopt.h"
#include "platform/print/print_control_standin.h"

#include <cmath>
#include <new>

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
  IPtr<PrintControl> control(new (std::nothrow) PrintControl);
  if (!control) return nullptr;

  // The system sees the job through a watch, so that a code the job itself
  // gave is not taken for a missing print control.
  Microsoft::WRL::ComPtr<PrintTargetWatch> watch = adoptCom(PrintTargetWatch::create(target));
  if (!watch) return nullptr;
  ID2D1PrintControl* print = nullptr;
  const HRESULT created = device->CreatePrintControl(context->wicFactory(), watch.Get(), nullptr, &print);
  if (SUCCEEDED(created) && print)
    control->printControl = adoptCom(print);
  else if (Platform::printControlIsAbsent(created) && !watch->hostWasCalled())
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
  if (!drawDevice) return nullptr;
  control->drawDevice = IPtr<D2DDrawDevice>::share(static_cast<D2DDrawDevice*>(drawDevice.get()));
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
  // A page the device context did not record, or a list that does not close,
  // is dropped and its failure answered.
  HRESULT recorded = drawDevice->lastEndDrawResult();
  if (SUCCEEDED(recorded)) recorded = commandList->Close();
  if (FAILED(recorded)) {
    commandList.Reset();
    return recorded;
  }
  const HRESULT added = printControl->AddPage(
      commandList.Get(), D2D1::SizeF(float(pageWidth), float(pageHeight)), nullptr, nullptr, nullptr);
  commandList.Reset();
  return FAILED(added) ? S_FALSE : S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
