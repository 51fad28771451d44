#include "examples/demo/scene_png.h"

#include "examples/demo/host_file_stream.h"
#include "examples/demo/scene.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/recorder.h"

#include <cstdio>
#include <cwchar>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

constexpr int kWidth = kSceneWidth;
constexpr int kHeight = kSceneHeight;

// The host's list that the bitmap factory fills with its codecs.
class ObjectList : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IObjectList>> {
 public:
  int32 getCount() override { return int32(objects.size()); }
  FUnknown* getAt(int32 index) override {
    return index >= 0 && index < getCount() ? objects[size_t(index)].get() : nullptr;
  }
  ResultCode add(FUnknown* object) override {
    objects.push_back(IPtr<FUnknown>::share(object));
    return S_OK;
  }

 private:
  std::vector<IPtr<FUnknown>> objects;
};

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

bool saveScenePng(IFactory2* factory, const wchar_t* path) {
  IBitmapFactory* bitmaps = factory->getBitmapFactory();
  QueryPtr<IBitmapFactoryWin> windowsBitmaps(bitmaps);
  QueryPtr<IFactoryWin> windowsFactory(factory);
  if (!windowsBitmaps || !windowsFactory) {
    std::printf("  scene: this factory has no Windows bitmap factory\n");
    return false;
  }

  // The scene is drawn into a DIB section through a device-context device.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, dib);
  if (IDrawDevice* device = windowsFactory->createDrawDeviceHDC(dc, {0, 0, kWidth, kHeight}, 0)) {
    drawScene(device);
    device->release();  // finishes the drawing
  } else {
    std::printf("  scene: no draw device for a device context; the picture stays blank\n");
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
  std::printf("  scene: %s %ls\n", saved ? "saved as" : "could not be saved as", path);
  return saved;
}

}  // namespace DemoHost
