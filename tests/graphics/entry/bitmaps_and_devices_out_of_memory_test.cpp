// What a host sees when memory runs out while it makes, locks and copies
// bitmaps, edits paths, encodes, and makes and draws on GDI and GDI+ devices:
// null or a failure code, never an exception, no block left behind, and the
// same call succeeding once memory is there.
#include "foundation/memorystream.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "tests/support/allocation_failure_runs.h"
#include "tests/support/host_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::runWithEachAllocationFailing;
using Stream = Core::MemoryStreamBase<>;

namespace {

// The smart pointer takes over the one reference that the entry function returns. An unknown name
// or a failure gives an empty pointer.
IPtr<IFactory2> makeFactory(const char* name) {
  return IPtr<IFactory2>(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name)));
}

// One run with memory there first: what objects make once and keep is then
// made. Every allocation of the call then fails in turn (every step-th when
// given), and no block outlives the runs.
template <class Call>
void expectFailuresWithoutLeaks(const char* what, Call call, int step = 1) {
  SCOPED_TRACE(what);
  // This assertion leaves just this helper, so the calling test goes on with its next check.
  ASSERT_TRUE(call()) << "the call fails with memory there";
  // Counted after the first call, so that blocks kept from then on do not look like leaks.
  const int64 before = TestSupport::liveHeapBlocks();
  // At least one allocation must have been made to fail; otherwise the runs would have proved
  // nothing.
  EXPECT_GT(runWithEachAllocationFailing(call, step), 0);
  EXPECT_EQ(before, TestSupport::liveHeapBlocks());
}

// About two hundred failing points of a call that allocates a lot.
template <class Call>
int sampleStep(Call call) {
  const int64 before = TestSupport::allocationsMade();
  call();
  // A call making 5000 allocations gives a step of 25, so 200 points are tried. Below 200 the
  // division gives 0 and the step is raised to 1.
  return int(std::max<int64>(1, (TestSupport::allocationsMade() - before) / 200));
}

// Returns the first codec that lists the extension, spelled exactly so, or an empty pointer when
// the list cannot be fetched or no codec matches.
IPtr<IBitmapCodec> codecFor(IBitmapFactory* bitmaps, const char16* extension) {
  IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
  if (bitmaps->getCodecs(list.get()) != S_OK) return {};
  for (FUnknown* o : list->objects) {
    QueryPtr<IBitmapCodec> codec(o);
    // An object that is no codec leaves the pointer empty, and the loop condition then skips it.
    for (int32 i = 0; codec && i < codec->getExtensionCount(); ++i)
      if (std::wcscmp(codec->getExtension(i), extension) == 0) return codec;
  }
  return {};
}

// Runs each test once per back end name. The bitmap factory is a plain pointer that the tests do
// not release; it is used while the fixture holds the factory.
class GdiBackEndOutOfMemory : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    factory = makeFactory(GetParam());
    ASSERT_TRUE(factory);
    bitmaps = factory->getBitmapFactory();
    ASSERT_NE(nullptr, bitmaps);
  }

  IPtr<IFactory2> factory;
  IBitmapFactory* bitmaps = nullptr;
};

TEST_P(GdiBackEndOutOfMemory, BitmapsAreMadeLockedAndCopiedOrNull) {
  // The temporary smart pointer releases the bitmap within the lambda, so a run that succeeds
  // leaves no block behind either.
  expectFailuresWithoutLeaks("createBitmap", [&] { return bool(IPtr<IBitmap>(bitmaps->createBitmap({16, 8}))); });
  IPtr<IBitmap> bitmap(bitmaps->createBitmap({16, 8}));
  ASSERT_TRUE(bitmap);
  // Covers both flags in each combination, since each may need a different buffer or conversion
  // when locking.
  for (uint32 mode : {0u, uint32(kLockWrite), uint32(kLockPremultiplied), uint32(kLockWrite | kLockPremultiplied)}) {
    expectFailuresWithoutLeaks("lockPixels", [&] {
      IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(mode));
      // Row 7 is the last row of the 8 rows, so the lock has to cover the full height to answer
      // it.
      return pixels && pixels->getRow(7) != nullptr;
    });
  }
  QueryPtr<IBitmapFactory2> copies(bitmaps);
  ASSERT_TRUE(copies);
  // The rectangle covers columns 2 to 10 and rows 1 to 5, well inside the 16 by 8 source, so a
  // null result comes from memory and not from a bad area.
  expectFailuresWithoutLeaks("createBitmapFromRect", [&] { return bool(IPtr<IBitmap>(copies->createBitmapFromRect(bitmap, {2, 1, 8, 4}))); });
}

TEST_P(GdiBackEndOutOfMemory, PathEditingAnswersAFailure) {
  expectFailuresWithoutLeaks("path editing", [&] {
    IPtr<IGraphicsPath> path(factory->createGraphicsPath());
    if (!path) return false;
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    // The chain stops at the first step that fails; the smart pointers then release the accessor
    // and the path on the way out.
    if (!edit || edit->beginFigure({1, 1}, true) != S_OK || edit->addLine({20, 2}) != S_OK ||
        edit->addBezier({25, 5}, {25, 15}, {20, 18}) != S_OK || edit->addQuadBezier({10, 25}, {2, 18}) != S_OK ||
        edit->addArc({2, 2, 10, 10}, 0, 90) != S_OK || edit->closeFigure(true) != S_OK)
      return false;
    // The accessor is dropped before the path is measured, so the bounds are those of the finished
    // edit.
    edit.reset();
    Geometry::VRect<double> bounds;
    // The width is checked too, because a path that lost its figures could still answer S_OK.
    return path->getBounds(bounds) == S_OK && bounds.width > 0;
  });
}

TEST_P(GdiBackEndOutOfMemory, DevicesAreMadeAndDrawOrAnswerAFailure) {
  // Bitmap, path and font face are made outside the failing runs, so the failures below hit only
  // the making of devices and the drawing.
  IPtr<IBitmap> target(bitmaps->createBitmap({64, 48}));
  ASSERT_TRUE(target);
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  ASSERT_TRUE(path);
  {
    // The inner scope releases the accessor before the path is drawn.
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    ASSERT_TRUE(edit);
    edit->beginFigure({4, 4}, true);
    edit->addLine({40, 10});
    edit->addLine({10, 40});
    edit->closeFigure(true);
  }
  IFontDescription* family = factory->getFontCollection()->findFamily(L"Liberation Sans");
  ASSERT_NE(nullptr, family);
  IPtr<IFontFace> face(family->createFontFace(12, 0));
  ASSERT_TRUE(face);
  // Does one call of each kind and stops at the first that is not S_OK. A failure between saving
  // and restoring the state leaves the state saved, which does no harm as each run drops its
  // device afterwards.
  auto draw = [&](IDrawDevice* device) {
    // Two lengths are in use: a dash of 2 followed by a gap of 1.
    LineStyle dashed;
    dashed.dashCount = 2;
    dashed.dashLengths[0] = 2;
    dashed.dashLengths[1] = 1;
    return
        device->setPenColor(0xff204080) == S_OK && device->setBrushColor(0x80ff0000) == S_OK &&
        device->drawLine({0, 0}, {60, 40}) == S_OK && device->drawRect({2, 2, 30, 20}, kDrawFill | kDrawFrame) == S_OK &&
        device->saveGlobalState() == S_OK && device->setClip({0, 0, 32, 32}) == S_OK &&
        device->setDrawAntialiased(true) == S_OK && device->setPenWidth(3) == S_OK &&
        device->setLineStyle(dashed) == S_OK && device->drawEllipse({5, 5, 40, 30}, kDrawFrame) == S_OK &&
        device->drawPath(path, kDrawFill | kDrawFrame, nullptr) == S_OK && device->restoreGlobalState() == S_OK &&
        device->drawString(L"Hi", {0, 0, 60, 20}, face, 0xff000000, 0) == S_OK;
  };
  expectFailuresWithoutLeaks("bitmap device", [&] {
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(target));
    return device && draw(device);
  });
  QueryPtr<IFactoryWin> win(factory.get());
  ASSERT_TRUE(win);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  HBITMAP dib = CreateCompatibleBitmap(dc, 64, 48);
  ASSERT_NE(nullptr, dib);
  HGDIOBJ previous = SelectObject(dc, dib);
  // Tries a default, empty area and one that lies inside the 64 by 48 bitmap, on the same DC.
  for (const Geometry::VRect<double>& area : {Geometry::VRect<double>{}, Geometry::VRect<double>{4, 4, 40, 30}}) {
    expectFailuresWithoutLeaks("DC device", [&] {
      IPtr<IDrawDevice> device(win->createDrawDeviceHDC(dc, area, 0));
      return device && draw(device);
    });
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the earlier one is put back
  // first.
  SelectObject(dc, previous);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST_P(GdiBackEndOutOfMemory, FontsAreMadeOrNull) {
  // Loading the fonts takes too many allocations to fail each one, so the call is measured on a
  // fresh factory and only every step-th allocation fails.
  const int step = sampleStep([this] {
    IPtr<IFactory2> fresh = makeFactory(GetParam());
    return fresh && fresh->getFontCollection();
  });
  // The collection is made once per factory: a fresh factory each run.
  expectFailuresWithoutLeaks(
      "font collection", [this] {
        IPtr<IFactory2> fresh = makeFactory(GetParam());
        IFontCollection* fonts = fresh ? fresh->getFontCollection() : nullptr;
        return fonts && fonts->findFamily(L"Liberation Sans") != nullptr;
      },
      step);
  IFontDescription* family = factory->getFontCollection()->findFamily(L"Liberation Sans");
  ASSERT_NE(nullptr, family);
  expectFailuresWithoutLeaks("createFontFace", [&] { return bool(IPtr<IFontFace>(family->createFontFace(14, 1))); });
  LOGFONTW record = {};
  // A negative height asks for a character height of 13 units; a positive one would mean the
  // height of the whole cell.
  record.lfHeight = -13;
  std::wcscpy(record.lfFaceName, L"Liberation Sans");
  QueryPtr<IFactoryWin> win(factory.get());
  ASSERT_TRUE(win);
  expectFailuresWithoutLeaks("createFontFromLogFont", [&] { return bool(IPtr<IFontFace>(win->createFontFromLogFont(&record))); });
}

INSTANTIATE_TEST_SUITE_P(BackEnds, GdiBackEndOutOfMemory, ::testing::Values("GDI", "GDI+"));

TEST(GdiPlusEncoderOutOfMemory, AddingFramesAndCommittingAnswerAFailure) {
  IPtr<IFactory2> factory = makeFactory("GDI+");
  IPtr<IFactory2> gdi = makeFactory("GDI");
  ASSERT_TRUE(factory && gdi);
  IPtr<IBitmapCodec> png = codecFor(factory->getBitmapFactory(), L"png");
  ASSERT_TRUE(png);
  IPtr<IBitmap> own(factory->getBitmapFactory()->createBitmap({8, 6}));
  // A bitmap of another back end is copied into the encoder.
  IPtr<IBitmap> foreign(gdi->getBitmapFactory()->createBitmap({5, 7}));
  ASSERT_TRUE(own && foreign);
  // The codec and both bitmaps exist beforehand; encoder and streams are made anew in each run, so
  // a failed run leaves no half-written state to the next.
  expectFailuresWithoutLeaks("encoder", [&] {
    IPtr<IBitmapEncoder> encoder(png->createEncoder());
    // One frame per file: PNG holds one picture.
    if (!encoder || encoder->addFrame(own, nullptr) != S_OK) return false;
    // The test's own allocations are made to fail as well. The nothrow form turns that into a null
    // pointer and a false result where plain new would throw out of the lambda.
    IPtr<Stream> stream(new (std::nothrow) Stream);
    if (!stream || encoder->commit(stream) != S_OK) return false;
    IPtr<Stream> next(new (std::nothrow) Stream);
    // The same encoder is used again after a commit, so its second file must start without the
    // first frame.
    return next && encoder->addFrame(foreign, nullptr) == S_OK && encoder->commit(next) == S_OK;
  });
}

TEST(WicOutOfMemory, TheBitmapFactoryAndItsCallsGiveNullOrAFailure) {
  IPtr<IFactory2> factory = makeFactory("D2D");
  ASSERT_TRUE(factory);
  IBitmapFactory* bitmaps = factory->getBitmapFactory();
  ASSERT_NE(nullptr, bitmaps);
  expectFailuresWithoutLeaks("createBitmap", [&] { return bool(IPtr<IBitmap>(bitmaps->createBitmap({16, 8}))); });
  IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
  // The room is reserved before the runs, so storing up to 64 codecs does not make the vector
  // itself allocate.
  list->objects.reserve(64);
  expectFailuresWithoutLeaks("getCodecs", [&] {
    // Releases what the previous run put in the list, which may be just a part of the codecs if
    // that run failed. The heap count taken before the runs includes the codecs left by the first
    // call.
    for (FUnknown* o : list->objects) o->release();
    list->objects.clear();
    return bitmaps->getCodecs(list.get()) == S_OK && list->getCount() > 0;
  });
  for (FUnknown* o : list->objects) o->release();
  list->objects.clear();

  // A 1 x 1 GIF (the GIF89a layout): its size is read through the
  // platform's decoder, not the header probe (which knows PNG and BMP).
  static const uint8 kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
                               0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                               0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  IPtr<Stream> file(new Stream);
  ASSERT_EQ(S_OK, file->write(const_cast<uint8*>(kGif), int32(sizeof kGif), nullptr));
  expectFailuresWithoutLeaks("createBitmapFromStream", [&] {
    // Writing the file and each earlier run leave the position further on, so every run starts by
    // going back to the beginning.
    file->seek(0, IBStream::kSeekSet, nullptr);
    IPtr<IBitmap> loaded(bitmaps->createBitmapFromStream(file));
    return loaded && loaded->getSize().width == 1;
  });
  QueryPtr<IBitmapFactory4> sizes(bitmaps);
  ASSERT_TRUE(sizes);
  expectFailuresWithoutLeaks("getImageSize", [&] {
    file->seek(0, IBStream::kSeekSet, nullptr);
    // Zeroed in each run, so a size can only match if this very call wrote it.
    uint32 size[2] = {};
    return sizes->getImageSize(file, size) == S_OK && size[0] == 1 && size[1] == 1;
  });
}

}  // namespace
