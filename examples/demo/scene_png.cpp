#include "examples/demo/scene_png.h"

#include "examples/demo/host_file_stream.h"
#include "examples/demo/host_object_list.h"
#include "examples/demo/scene.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/drawdevice.h"

#include <cstdio>
#include <cwchar>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

IPtr<IBitmapCodec> findEncoder(IBitmapFactory* bitmaps, const wchar_t* extension) {
  IPtr<ObjectList> list(new ObjectList);
  if (bitmaps->getCodecs(list) != S_OK) return nullptr;
  for (int32 i = 0; i < list->getCount(); ++i) {
    QueryPtr<IBitmapCodec> codec(list->getAt(i));
    if (!codec || !codec->isEncoder()) continue;
    for (int32 e = 0; e < codec->getExtensionCount(); ++e)
      if (std::wcscmp(codec->getExtension(e), extension) == 0) return codec;
  }
  return nullptr;
}

}  // namespace

bool saveDrawingPng(IFactory2* factory, const std::function<void(IDrawDevice*)>& draw, const wchar_t* path,
                    const char* what) {
  IBitmapFactory* bitmaps = factory->getBitmapFactory();
  QueryPtr<IBitmapFactoryWin> windowsBitmaps(bitmaps);
  QueryPtr<IFactoryWin> windowsFactory(factory);
  if (!windowsBitmaps || !windowsFactory) {
    std::printf("  %s: this factory has no Windows bitmap factory\n", what);
    return false;
  }

  // The picture is drawn into a DIB section through a device-context device.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSceneWidth;
  info.bmiHeader.biHeight = -kSceneHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, dib);
  if (IDrawDevice* device = windowsFactory->createDrawDeviceHDC(dc, {0, 0, kSceneWidth, kSceneHeight}, 0)) {
    draw(device);
    device->release();  // finishes the drawing
  } else {
    std::printf("  %s: no draw device for a device context; the picture stays blank\n", what);
  }
  SelectObject(dc, previous);
  DeleteDC(dc);

  IPtr<IBitmap> picture(windowsBitmaps->createBitmapFromHBITMAP(dib));
  DeleteObject(dib);
  IPtr<IBitmapCodec> png = findEncoder(bitmaps, L"png");
  IPtr<IBitmapEncoder> encoder(png ? png->createEncoder() : nullptr);
  IPtr<FileStream> file(FileStream::create(path));
  bool saved = picture && encoder && file && encoder->addFrame(picture, nullptr) == S_OK &&
               encoder->commit(file) == S_OK;
  std::printf("  %s: %s %ls\n", what, saved ? "saved as" : "could not be saved as", path);
  return saved;
}

bool saveScenePng(IFactory2* factory, const wchar_t* path) { return saveDrawingPng(factory, drawScene, path, "scene"); }

}  // namespace DemoHost
