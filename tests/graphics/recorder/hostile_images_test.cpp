// Images whose headers name more pixels than any bitmap holds, with almost
// no data behind them, given by a host's stream or file and embedded in a
// recording, on every back end: each gives no bitmap, no call allocates for
// the pixels named, and images of sound size still decode and draw.
#include "foundation/memorystream.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/base64.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/graphics/recorder/sample_scene.h"
#include "tests/support/host_objects.h"
#include "tests/support/image_headers.h"
#include "tests/support/process_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

constexpr uint32 kGreen = 0xFF00FF00;
// Far less than any of the images below would take (the smallest names
// 2.1 GB of 32-bit pixels), far more than decoding a small image takes.
constexpr uint64_t kMemoryBound = 512ull << 20;

struct HostileImage {
  const char* name;
  std::string bytes;
};

// Past the bound of 2^29 - 1 pixels by a little (23200 x 23200) and by far.
const HostileImage kHostileImages[] = {
    {"BMP of 100000 x 100000", bmpFile(100000, 100000, 16)},
    {"BMP of 23200 x 23200", bmpFile(23200, 23200, 16)},
    {"top-down BMP of 23200 x 23200", bmpFile(23200, -23200, 16)},
    {"PNG of 100000 x 100000", pngFile(100000, 100000)},
    {"PNG of 23200 x 23200", pngFile(23200, 23200)},
    {"GIF canvas of 30000 x 20000", gifFile(30000, 20000, 16, 16)},
    {"GIF frame of 30000 x 20000", gifFile(16, 16, 30000, 20000)},
    {"JPEG of 30000 x 20000", jpegFile(30000, 20000)},
    {"TIFF of 30000 x 20000", tiffFile(30000, 20000, false)},
    {"DDS of 30000 x 20000", ddsFile(30000, 20000)},
    {"icon holding a PNG of 30000 x 20000", iconFile(30000, 20000, true)},
    // No header the factories read names its size: the decoder's own size
    // is what bounds it.
    {"TGA of 30000 x 20000", tgaFile(30000, 20000, 64)},
};

// An 8 x 8 green bitmap, complete.
std::string smallImage() { return bmpFile(8, 8, 8 * 8 * 4, kGreen); }

IPtr<Core::MemoryStreamBase<>> streamWith(const std::string& bytes) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  stream->write(const_cast<char*>(bytes.data()), int32(bytes.size()), nullptr);
  stream->seek(0, IBStream::kSeekSet, nullptr);
  return stream;
}

std::string base64Of(const std::string& bytes) {
  return base64Encode(reinterpret_cast<const uint8*>(bytes.data()), bytes.size());
}

// The small image drawn at (10, 10) shows; elsewhere it does not.
void expectSmallImageDrawn(IFactory* factory, IBitmap* bitmap, const std::string& what) {
  const std::vector<uint32> pixels = drawnPixels(factory, [&](IDrawDevice* device) {
    EXPECT_EQ(device->drawBitmap(bitmap, {0, 0, 8, 8}, {10, 10}, 1.0), S_OK) << what;
  });
  ASSERT_EQ(pixels.size(), size_t(kSceneWidth * kSceneHeight)) << what;
  EXPECT_EQ(pixels[12 * kSceneWidth + 12], kGreen) << what;
  EXPECT_NE(pixels[40 * kSceneWidth + 40], kGreen) << what;
}

class HostileImages : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    factory = factoryNamed(GetParam());
    ASSERT_TRUE(factory);
    bitmaps = factory->getBitmapFactory();
    ASSERT_TRUE(bitmaps);
    // Decoding and drawing once first, so that what the platform sets up
    // for it is not counted below.
    IPtr<Core::MemoryStreamBase<>> stream = streamWith(smallImage());
    IPtr<IBitmap> warm(bitmaps->createBitmapFromStream(stream.get()));
    ASSERT_TRUE(warm);
    expectSmallImageDrawn(factory.get(), warm.get(), "before");
  }

  // Peak address space and what is held afterwards both stay near what they
  // were before the call.
  template <class Call>
  void expectBounded(const std::string& what, Call call) {
    const uint64_t peak = peakAddressSpaceBytes(), held = committedBytes();
    ASSERT_GT(peak, 0u);
    call();
    EXPECT_LT(peakAddressSpaceBytes(), peak + kMemoryBound) << what;
    EXPECT_LT(committedBytes(), held + kMemoryBound / 8) << what;
  }

  IPtr<IFactory2> factory;
  IBitmapFactory* bitmaps = nullptr;
};

}  // namespace

TEST_P(HostileImages, AHostStreamNamingTooManyPixelsGivesNoBitmap) {
  for (const HostileImage& image : kHostileImages) {
    expectBounded(image.name, [&] {
      IPtr<Core::MemoryStreamBase<>> stream = streamWith(image.bytes);
      EXPECT_EQ(IPtr<IBitmap>(bitmaps->createBitmapFromStream(stream.get())), nullptr) << image.name;
    });
  }
  IPtr<Core::MemoryStreamBase<>> stream = streamWith(smallImage());
  IPtr<IBitmap> after(bitmaps->createBitmapFromStream(stream.get()));
  ASSERT_TRUE(after);
  expectSmallImageDrawn(factory.get(), after.get(), "after");
}

TEST_P(HostileImages, AFileNamingTooManyPixelsGivesNoBitmap) {
  wchar_t dir[MAX_PATH], file[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, dir));
  ASSERT_NE(0u, GetTempFileNameW(dir, L"dlh", 0, file));
  auto writeFile = [&file](const std::string& bytes) {
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool done = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return done;
  };
  IPtr<FilePath> path(new FilePath(file));
  for (const HostileImage& image : kHostileImages) {
    ASSERT_TRUE(writeFile(image.bytes)) << image.name;
    expectBounded(image.name, [&] {
      EXPECT_EQ(IPtr<IBitmap>(bitmaps->createBitmapFromFile(path.get())), nullptr) << image.name;
    });
  }
  ASSERT_TRUE(writeFile(smallImage()));
  IPtr<IBitmap> after(bitmaps->createBitmapFromFile(path.get()));
  DeleteFileW(file);
  ASSERT_TRUE(after);
  expectSmallImageDrawn(factory.get(), after.get(), "after");
}

// The back ends whose bitmap factory answers size queries (GDI+'s does not).
class HostileImageSizes : public HostileImages {};

// Asking only for the size allocates nothing for the pixels either.
TEST_P(HostileImageSizes, AskingTheSizeOfSuchAnImageAllocatesNoPixels) {
  QueryPtr<IBitmapFactory4> sizes(bitmaps);
  ASSERT_TRUE(sizes);
  for (const HostileImage& image : kHostileImages) {
    expectBounded(image.name, [&] {
      IPtr<Core::MemoryStreamBase<>> stream = streamWith(image.bytes);
      uint32 size[2] = {};
      const ResultCode answer = sizes->getImageSize(stream.get(), size);
      EXPECT_TRUE(answer == S_OK || answer == S_FALSE || answer == E_NOTIMPL) << image.name;
    });
  }
  // A sound image still gives its size.
  IPtr<Core::MemoryStreamBase<>> stream = streamWith(smallImage());
  uint32 size[2] = {};
  EXPECT_EQ(sizes->getImageSize(stream.get(), size), S_OK);
  EXPECT_EQ(size[0], 8u);
  EXPECT_EQ(size[1], 8u);
}

// Every hostile image embedded in one recording, then the small one, which
// the recording draws.
TEST_P(HostileImages, ARecordingHoldingThemLoadsThemAsNullAndDrawsTheRest) {
  std::string list;
  int id = 0;
  for (const HostileImage& image : kHostileImages)
    list += "<Bitmap resID=\"" + std::to_string(id++) + "\" data=\"" + base64Of(image.bytes) + "\" />";
  const int small = id;
  list += "<Bitmap resID=\"" + std::to_string(small) + "\" data=\"" + base64Of(smallImage()) + "\" />";
  std::string commands;
  for (int i = 0; i <= small; ++i)
    commands += "<DrawBitmap sourceRect=\"0,0,8,8\" bitmapID=\"" + std::to_string(i) +
                "\" destPoint=\"10,10\" alpha=\"1\" />";
  const std::string recording = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DrawRecordingPol size=\"96,64\">\n"
                                "<BitmapList>" +
                                list + "</BitmapList>\n<CommandList>" + commands +
                                "</CommandList>\n</DrawRecordingPol>\n";
  IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
  ASSERT_TRUE(recorders);
  IPtr<ResourceFactory> resources(new ResourceFactory());
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  ASSERT_TRUE(player);
  IPtr<IDrawData> data;
  expectBounded("loading", [&] {
    IPtr<Core::MemoryStreamBase<>> stream = streamOf(recording);
    data = IPtr<IDrawData>(recorders->loadDrawData(stream.get(), factory.get(), resources.get()));
  });
  ASSERT_TRUE(data);
  const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    EXPECT_EQ(player->play(device, data.get(), 0xFFFFFFFFu, 0), S_OK);
  });
  ASSERT_EQ(pixels.size(), size_t(kSceneWidth * kSceneHeight));
  EXPECT_EQ(pixels[12 * kSceneWidth + 12], kGreen);
  EXPECT_NE(pixels[40 * kSceneWidth + 40], kGreen);
}

// Sizes whose bytes leave the int32 range (some would wrap around in the
// platform's own row arithmetic) give no bitmap; a sound one does.
TEST_P(HostileImages, ANewBitmapOfTooManyPixelsIsNotMade) {
  const Geometry::VSize<double> sizes[] = {
      {536870912, 1}, {1, 536870912}, {23171, 23171}, {100000, 100000}, {2147483647, 2147483647},
      {1073741825, 4}, {4294967295.0, 4294967295.0},
  };
  for (const Geometry::VSize<double>& size : sizes) {
    const std::string what = std::to_string(size.width) + " x " + std::to_string(size.height);
    expectBounded(what, [&] { EXPECT_EQ(IPtr<IBitmap>(bitmaps->createBitmap(size)), nullptr) << what; });
  }
  IPtr<IBitmap> sound(bitmaps->createBitmap({64, 48}));
  ASSERT_TRUE(sound);
  IPtr<IBitmapPixelAccessor> rows(sound->lockPixels(kLockPremultiplied | kLockWrite));
  ASSERT_TRUE(rows);
  EXPECT_GE(rows->getRowBytes(), 64u * 4);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileImages, ::testing::Values("DComp", "D2D", "GDI", "GDI+"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           return name == "GDI+" ? std::string("GDIPlus") : name;
                         });
INSTANTIATE_TEST_SUITE_P(BackEnds, HostileImageSizes, ::testing::Values("DComp", "D2D", "GDI"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
