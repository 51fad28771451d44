/*
 * Paints a scene-sized bitmap through a caller's function, compares two bitmaps by their raw pixel
 * bytes, and encodes one into a file. The encoder is looked up among the codecs that the bitmap
 * factory puts into an ObjectList. Failures show in the return value as null, -1 or false.
 */
#include "examples/demo/scene_png.h"

#include "examples/demo/host_file_stream.h"
#include "examples/demo/host_object_list.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"

#include <cstring>
#include <cwchar>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

// Returns the first codec that can encode and lists the extension. The comparison is exact, so
// "PNG" would not match "png".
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

IPtr<IBitmap> drawPicture(IFactory2* factory, const std::function<void(IDrawDevice*)>& draw) {
  IPtr<IBitmap> picture(factory->getBitmapFactory()->createBitmap({kSceneWidth, kSceneHeight}));
  if (!picture) return nullptr;
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(picture));
  if (!device) return nullptr;
  draw(device);
  return picture;  // the device's release finishes the drawing
}

long countDifferentPixels(IBitmap* a, IBitmap* b) {
  if (!a || !b) return -1;
  const Geometry::VSize<double> size = a->getSize(), other = b->getSize();
  if (size.width != other.width || size.height != other.height) return -1;
  IPtr<IBitmapPixelAccessor> pixelsA(a->lockPixels(0)), pixelsB(b->lockPixels(0));
  // Raw bytes can be compared only when both bitmaps use the same pixel format, so differing
  // formats also give -1.
  if (!pixelsA || !pixelsB || pixelsA->getPixelFormat() != pixelsB->getPixelFormat()) return -1;
  long different = 0;
  for (uint32 y = 0; y < uint32(size.height); ++y) {
    const uint8* rowA = pixelsA->getRow(y);
    const uint8* rowB = pixelsB->getRow(y);
    if (!rowA || !rowB) return -1;
    // A pixel takes four bytes, so pixel 10 starts at byte 40 of its row. It counts once, however
    // many of its bytes differ.
    for (uint32 x = 0; x < uint32(size.width); ++x)
      if (std::memcmp(rowA + 4 * x, rowB + 4 * x, 4) != 0) ++different;
  }
  return different;
}

bool savePng(IFactory2* factory, IBitmap* picture, const wchar_t* path) {
  IPtr<IBitmapCodec> png = findEncoder(factory->getBitmapFactory(), L"png");
  IPtr<IBitmapEncoder> encoder(png ? png->createEncoder() : nullptr);
  IPtr<FileStream> file(FileStream::create(path));
  // The tests run left to right: nothing is encoded unless picture, encoder and file all exist,
  // and the frame is added before commit writes the stream.
  return picture && encoder && file && encoder->addFrame(picture, nullptr) == S_OK && encoder->commit(file) == S_OK;
}

}  // namespace DemoHost
