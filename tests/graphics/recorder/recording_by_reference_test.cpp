// A recording holds its resources by reference and describes them when it is
// written: what changed in a bitmap or a line batch after it was drawn is
// what the saved recording holds.
#include "foundation/memorystream.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/recorder.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/sample_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// Each bitmap in these tests has this size, so a fill from the origin covers one completely.
const Geometry::VSize<double> kSize{8, 8};

// Makes a bitmap and floods it with one colour through a draw device. The device is released on
// return, so the caller gets a bitmap that nothing is drawing on any more. The result is null when
// either the bitmap or its device cannot be made.
IPtr<IBitmap> filledBitmap(IFactory2* factory, ColorARGB color) {
  IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap(kSize));
  if (!bitmap) return bitmap;
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
  if (!device) return nullptr;
  device->setBrushColor(color);
  device->drawRect({0, 0, kSize.width, kSize.height}, kDrawFill);
  return bitmap;
}

// Puts the four bytes of a pixel, stored as blue, green, red, alpha, together as 0xAARRGGBB: bytes
// FF 00 00 FF give 0xFF0000FF. A failed lock or a null row gives 0, which differs from the opaque
// colours used here and so fails the comparison. The column is not checked, so x must lie within
// the row.
uint32 pixel(IBitmap* bitmap, uint32 x, uint32 y) {
  IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(0));
  if (!pixels || !pixels->getRow(y)) return 0;
  const uint8* p = pixels->getRow(y) + 4 * x;
  return uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0];
}

}  // namespace

TEST(RecordingByReference, ABitmapRedrawnAfterItWasRecordedIsSavedWithItsNewPixels) {
  for (const char* name : {"D2D", "GDI", "GDI+"}) {
    SCOPED_TRACE(name);
    IPtr<IFactory2> factory = factoryNamed(name);
    ASSERT_TRUE(factory);
    // Red when drawBitmap is called, blue when the recording is written. A recorder that copied
    // the pixels at the draw would replay red.
    IPtr<IBitmap> bitmap = filledBitmap(factory.get(), 0xFFFF0000u);
    IPtr<IBitmap> scratch(factory->getBitmapFactory()->createBitmap(kSize));
    ASSERT_TRUE(bitmap && scratch);
    IPtr<ResourceFactory> context(new ResourceFactory());
    // The stream and the context outlive the inner block, while recorder and target do not. The
    // replay can therefore draw on nothing but the saved bytes and this context.
    IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
    {
      IPtr<IDrawDevice> target(factory->createBitmapDrawDevice(scratch.get()));
      IPtr<IDrawRecorder> recorder(
          factory->getDrawRecorderFactory()->createRecorder(target.get(), factory.get(), &kSize, true));
      ASSERT_TRUE(recorder);
      ASSERT_EQ(recorder->drawBitmap(bitmap.get(), {0, 0, 8, 8}, {0, 0}, 1.0), S_OK);
      IPtr<IDrawDevice> repaint(factory->createBitmapDrawDevice(bitmap.get()));
      ASSERT_TRUE(repaint);
      repaint->setBrushColor(0xFF0000FFu);
      repaint->drawRect({0, 0, 8, 8}, kDrawFill);
      // Released before writing, so that the blue fill has ended when the recorder reads the
      // bitmap's pixels.
      repaint.reset();
      ASSERT_EQ(recorder->writeRecording(stream.get(), context.get()), S_OK);
    }
    // Rewinds to the start of the saved text, which is where loading has to begin.
    stream->seek(0, IBStream::kSeekSet, nullptr);
    IPtr<IDrawData> data(factory->getDrawRecorderFactory()->loadDrawData(stream.get(), factory.get(), context.get()));
    ASSERT_TRUE(data);
    IPtr<IDrawPlayer> player(factory->getDrawRecorderFactory()->createPlayer());
    IPtr<IBitmap> replayed(factory->getBitmapFactory()->createBitmap(kSize));
    {
      // The inner block ends the device before the pixels of its bitmap are read below.
      IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(replayed.get()));
      ASSERT_EQ(player->play(device.get(), data.get(), 0xFFFFFFFFu, 0), S_OK);
    }
    // The centre of the 8 by 8 bitmap, away from any edge effects.
    EXPECT_EQ(pixel(replayed.get(), 4, 4), 0xFF0000FFu);
  }
}

TEST(RecordingByReference, ALineBatchGivenASecondLineReplaysBothLinesAtBothDraws) {
  IPtr<IFactory2> factory = factoryNamed("D2D");
  ASSERT_TRUE(factory);
  IPtr<IBitmap> scratch(factory->getBitmapFactory()->createBitmap(kSize));
  ASSERT_TRUE(scratch);
  IPtr<ResourceFactory> context(new ResourceFactory());
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  {
    IPtr<IDrawDevice> target(factory->createBitmapDrawDevice(scratch.get()));
    IPtr<IDrawRecorder> recorder(
        factory->getDrawRecorderFactory()->createRecorder(target.get(), factory.get(), &kSize, false));
    ASSERT_TRUE(recorder);
    IPtr<IFastLines> lines(recorder->createFastLines(2));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->addLine({0, 1}, {8, 1}), S_OK);
    // The batch holds one line at this draw and two at the next, yet both draws refer to the same
    // object.
    recorder->drawFastLines(lines.get());
    ASSERT_EQ(lines->addLine({0, 5}, {8, 5}), S_OK);
    recorder->drawFastLines(lines.get());
    ASSERT_EQ(recorder->writeRecording(stream.get(), context.get()), S_OK);
  }
  stream->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<IDrawData> data(factory->getDrawRecorderFactory()->loadDrawData(stream.get(), factory.get(), context.get()));
  ASSERT_TRUE(data);
  // The fake device logs the calls made on the batches it hands out, so their lines can be counted
  // as text.
  IPtr<FakeTargetDevice> device(new FakeTargetDevice());
  IPtr<IDrawPlayer> player(factory->getDrawRecorderFactory()->createPlayer());
  ASSERT_EQ(player->play(device.get(), data.get(), 0xFFFFFFFFu, 0), S_OK);
  const auto count = [&](const std::string& entry) { return std::count(device->log.begin(), device->log.end(), entry); };
  // Each of the two draws builds its own batch in the replay and fills it with both lines, hence 2
  // for every entry. If the first draw had kept the batch as it was then, the line at height 5
  // would be logged once.
  EXPECT_EQ(count("createFastLines 2"), 2);
  EXPECT_EQ(count("batch.addLine 0,1 8,1"), 2);
  EXPECT_EQ(count("batch.addLine 0,5 8,5"), 2);
}
