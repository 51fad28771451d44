/*
 * Draws one fixed scene through whatever device it is given, either straight into a bitmap whose
 * pixels are read back or through a recorder whose saved XML is returned. For a recording, the
 * recorder wraps a real device-context device or a logging fake, and the scene is drawn into the
 * recorder, not into the device behind it. The order of the drawing calls matters, because later
 * shapes cover earlier ones and the listed sample points hold the colours left at the end of the
 * plain scene. State changed for one shape, such as a clip or a transform, is saved and restored
 * around it.
 */
#include "tests/graphics/recorder/sample_scene.h"

#include "foundation/memorystream.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Malvor {
namespace TestSupport {

using namespace Graphics;

namespace {

// All colours are 0xAARRGGBB with full alpha, and no two are alike, so a pixel read back tells
// which shape it came from.
constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kRed = 0xFFFF0000;
constexpr uint32 kBlue = 0xFF0000FF;
constexpr uint32 kGreen = 0xFF00C000;
constexpr uint32 kCyan = 0xFF00FFFF;
constexpr uint32 kOrange = 0xFFFF8000;
constexpr uint32 kYellow = 0xFFFFFF00;
constexpr uint32 kPurple = 0xFF800080;

// Writes the pixels directly instead of drawing them, so no draw device is needed. The result is
// null when the factory has no bitmap factory, or when the bitmap cannot be made or locked.
IPtr<IBitmap> solidBitmap(IFactory* factory, int width, int height, uint32 color) {
  IBitmapFactory* bitmaps = factory->getBitmapFactory();
  IPtr<IBitmap> bitmap(bitmaps ? bitmaps->createBitmap({double(width), double(height)}) : nullptr);
  if (!bitmap) return bitmap;
  // Released on return, so the lock does not outlast this function and the caller can draw with
  // the bitmap.
  IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(kLockWrite));
  if (!rows) return IPtr<IBitmap>();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memcpy(rows->getRow(uint32(y)) + 4 * x, &color, 4);
  return bitmap;
}

// A closed, filled triangle with its right angle at 60,36, 30 wide and 24 high. The accessor is
// gone by the time the caller gets the path.
IPtr<IGraphicsPath> triangle(IFactory* factory) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  if (!path) return path;
  IPtr<IGraphicsPathAccessor> sink(path->beginEdit());
  if (!sink) return IPtr<IGraphicsPath>();
  sink->beginFigure({60, 36}, true);
  sink->addLine({90, 36});
  sink->addLine({60, 60});
  sink->closeFigure(true);
  return path;
}

// Takes Segoe UI, or else the first family there is, so that text is drawn wherever a font exists.
// The families are held as plain pointers and not released here; only the new font face is owned
// by the caller. Null when there is no collection or no family.
IPtr<IFontFace> anyFont(IFactory* factory) {
  IFontCollection* fonts = factory->getFontCollection();
  if (!fonts) return IPtr<IFontFace>();
  IFontDescription* family = fonts->findFamily(L"Segoe UI");
  if (!family && fonts->getCount() > 0) family = fonts->getFamily(0);
  return IPtr<IFontFace>(family ? family->createFontFace(12, kFontBold) : nullptr);
}

// Text, batches, a dashed line, ellipse outlines and every extension call.
void drawTheRest(IFactory* factory, IDrawDevice* device) {
  LineStyle dashed;
  dashed.cap = LineStyle::kCapRound;
  // Two entries of dashLengths are in use: a dash of 3, then a gap of 1.
  dashed.dashCount = 2;
  dashed.dashLengths[0] = 3;
  dashed.dashLengths[1] = 1;
  device->setLineStyle(dashed);
  device->drawLine({2, 62}, {40, 62});
  // Curved outlines, dashed and solid: platforms flatten them to stroke them.
  device->drawEllipse({34, 2, 24, 24}, kDrawFrame);
  // The default style makes the second ellipse, 2 units inside the first, a solid one.
  device->setLineStyle(LineStyle());
  device->drawEllipse({36, 4, 20, 20}, kDrawFrame);
  if (IPtr<IFontFace> font = anyFont(factory))
    device->drawString(L"Hi \u00FC", {66, 23, 24, 12}, font.get(), kPurple, kAlignLeft | kAlignTop);
  // Here and below, a batch that the device does not make is left out together with its drawing.
  if (IPtr<IFastRects> rects = IPtr<IFastRects>(device->createFastRects(2))) {
    rects->addRect({92, 30, 3, 3});
    rects->addRect({92, 40, 3, 3});
    device->drawFastRects(rects.get(), kDrawFill);
  }
  if (IPtr<IFastLines> lines = IPtr<IFastLines>(device->createFastLines(1))) {
    lines->addLine({92, 50}, {95, 60});
    device->drawFastLines(lines.get());
  }
  IPtr<IBitmap> bitmap = solidBitmap(factory, 8, 8, kCyan);
  IPtr<IGraphicsPath> path = triangle(factory);
  // Each extension is asked for separately, so a device lacking one of them still gets the calls
  // of the others.
  if (QueryPtr<IDrawDeviceExt1> ext1(device); ext1 && bitmap && path) {
    ext1->fillRectWithBitmap({40, 30, 12, 12}, bitmap.get(), 0.5);
    // The clipping mask stays in force until the state is restored. Without this pair it would
    // also cut the gradients and the mesh below.
    device->saveGlobalState();
    ext1->setClippingMask(bitmap.get(), {60, 36, 8, 8}, path.get(), true);
    // This rectangle is exactly the box around the triangle used as the mask's path.
    device->drawRect({60, 36, 30, 24}, kDrawFill);
    device->restoreGlobalState();
  }
  if (QueryPtr<IDrawDeviceExt2> ext2(device); ext2 && bitmap)
    ext2->drawBitmapExt2(bitmap.get(), 2, {0, 0, 8, 8}, {80, 50}, 0.75);
  const ColorARGB colors[] = {kRed, kBlue, kGreen};
  // The positions run parallel to the colours, so the count of 3 has to fit both arrays.
  const double positions[] = {0, 0.5, 1};
  IPtr<IGradient> gradient(factory->createGradient(3, colors, positions));
  if (QueryPtr<IDrawDeviceGradient> painter(device); painter && gradient && path) {
    painter->drawLinearGradient(path.get(), gradient.get(), {60, 0}, {90, 0}, 1.0, nullptr, kDrawFill);
    // An identity matrix with a shift of 2,2 in its last two values.
    const Geometry::VTransform<double> shift{1, 0, 0, 1, 2, 2};
    painter->drawRadialGradient(path.get(), gradient.get(), {70, 45}, 10, {68, 44}, 0.5, &shift, kDrawFill);
  }
  if (QueryPtr<IDrawDeviceMesh> mesh(device); mesh) {
    // Three corners as x,y pairs: 2,2 then 12,2 then 2,12. The 6 passed below counts floats, not
    // corners.
    const float triangleXY[] = {2, 2, 12, 2, 2, 12};
    mesh->fillMesh(triangleXY, 6);
  }
}

}  // namespace

void drawSampleScene(IFactory* factory, IDrawDevice* device, bool complete) {
  // Smoothed edges would mix colours near the borders, so antialiasing goes off before anything is
  // drawn.
  device->setDrawAntialiased(false);
  device->setBrushColor(kWhite);
  // White covers the whole scene first and is what the background sample points find.
  device->drawRect({0, 0, kSceneWidth, kSceneHeight}, kDrawFill);
  device->setBrushColor(kRed);
  device->drawRect({4, 4, 24, 16}, kDrawFill);
  device->setBrushColor(kBlue);
  // The complete scene strokes its first ellipse too, so that every number
  // put into its rectangle reaches a curved outline.
  device->drawEllipse({34, 2, 24, 24}, complete ? kDrawFill | kDrawFrame : kDrawFill);
  device->setPenColor(kPurple);
  device->setPenWidth(3);
  // The pen reaches 1.5 to each side of the frame, so the top edge at 4.5 covers 3 to 6. The point
  // 76,4 is therefore purple, while 76,12 inside the frame stays white.
  device->drawRect({64.5, 4.5, 24, 16}, kDrawFrame);
  if (IPtr<IGraphicsPath> path = triangle(factory)) {
    device->setBrushColor(kGreen);
    device->drawPath(path.get(), kDrawFill, nullptr);
  }
  if (IPtr<IBitmap> bitmap = solidBitmap(factory, 8, 8, kCyan)) {
    device->drawBitmap(bitmap.get(), {0, 0, 8, 8}, {4, 28}, 1.0);
    device->drawBitmapStretched(bitmap.get(), {16, 28, 16, 12}, 1.0);
  }
  device->saveGlobalState();
  // The orange rectangle would reach to x = 34, but the clip ends it at 20. So 10,53 is orange and
  // 28,53 stays white.
  device->setClip({0, 44, 20, 20});
  device->setBrushColor(kOrange);
  device->drawRect({4, 46, 30, 14}, kDrawFill);
  device->restoreGlobalState();
  device->saveGlobalState();
  // Moves the square from the origin to 36,44, where it ends at x = 50. So 42,50 is yellow and
  // 53,50 stays white.
  device->concatTransformMatrix({1, 0, 0, 1, 36, 44});
  device->setBrushColor(kYellow);
  device->drawRect({0, 0, 14, 14}, kDrawFill);
  device->restoreGlobalState();
  if (complete) drawTheRest(factory, device);
}

// Expected colours of the plain scene, each point well inside its area. The list is static, so the
// returned reference stays valid after the call.
const std::vector<ScenePoint>& sampleScenePoints() {
  static const std::vector<ScenePoint> points = {
      {1, 1, kWhite},   {16, 12, kRed},    {46, 14, kBlue},  {76, 4, kPurple},  {76, 12, kWhite},
      {8, 32, kCyan},   {24, 34, kCyan},   {10, 53, kOrange}, {28, 53, kWhite},  {42, 50, kYellow},
      {53, 50, kWhite}, {50, 30, kWhite},
  };
  return points;
}

IPtr<IFactory2> factoryNamed(const char* backEnd) {
  return IPtr<IFactory2>(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), backEnd)));
}

std::vector<uint32> pixelsDrawnWith(IFactory* factory, void (*draw)(IDrawDevice*, void*), void* context) {
  // A device-context device over a DIB section: every back end makes one.
  QueryPtr<IFactoryWin> windows(factory);
  // The factory offers no device-context devices: the empty result tells the caller so.
  if (!windows) return {};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSceneWidth;
  // A negative height makes the DIB top-down, so its first word is the pixel at 0,0 and pixel x,y
  // is word y * 96 + x.
  info.bmiHeader.biHeight = -kSceneHeight;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, so all 96 x 64 = 6144 words follow one another
  // and can be copied in one go.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, dib);
  std::vector<uint32> pixels;
  if (IPtr<IDrawDevice> device =
          IPtr<IDrawDevice>(windows->createDrawDeviceHDC(dc, {0, 0, kSceneWidth, kSceneHeight}, 0))) {
    draw(device.get(), context);
    device.reset();  // ends the drawing
    // GDI may hold calls back in a batch. They have to be carried out before the bits are read
    // directly.
    GdiFlush();
    const uint32* words = static_cast<const uint32*>(bits);
    // Copied while the DIB still exists, because deleting it frees the memory behind bits.
    pixels.assign(words, words + size_t(kSceneWidth) * kSceneHeight);
  }
  // The former bitmap goes back into the device context first, as a bitmap must not be deleted
  // while it is selected.
  SelectObject(dc, previous);
  DeleteObject(dib);
  DeleteDC(dc);
  return pixels;
}

std::string recordSampleScene(const char* backEnd, bool complete) {
  IPtr<IFactory2> factory = factoryNamed(backEnd);
  if (!factory) return {};
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  IPtr<ResourceFactory> resources(new ResourceFactory());
  const Geometry::VSize<double> size{kSceneWidth, kSceneHeight};
  // Records the scene onto the given device and writes it to the stream. The recorder is local, so
  // it is released before the device it was made for. False when there is no recorder or the
  // writing fails.
  const auto record = [&](IDrawDevice* device) {
    IPtr<IDrawRecorder> recorder(
        factory->getDrawRecorderFactory()->createRecorder(device, factory.get(), &size, false));
    if (!recorder) return false;
    drawSampleScene(factory.get(), recorder.get(), complete);
    return recorder->writeRecording(stream.get(), resources.get()) == S_OK;
  };
  bool written = false;
  if (complete) {
    // Nothing is skipped for lack of an extension here, so the XML contains those commands as
    // well.
    IPtr<FakeTargetDevice> everything(new FakeTargetDevice());
    written = record(everything.get());
  } else {
    // The real device exists only during the callback, so the recording has to be made and written
    // inside it. The pixels serve just to show that there was a device; without one, written stays
    // false.
    const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) { written = record(device); });
    EXPECT_FALSE(pixels.empty()) << backEnd << " made no device-context device";
  }
  EXPECT_TRUE(written) << backEnd << " wrote no recording";
  return written ? textOf(*stream) : std::string();
}

}  // namespace TestSupport
}  // namespace Malvor
