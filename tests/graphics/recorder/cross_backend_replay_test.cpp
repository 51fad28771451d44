// Recordings saved on one back end, loaded onto another and replayed there:
// the replay draws what the same calls draw on that back end directly, and
// the scene's areas keep their colours across back ends. Loading onto every
// back end makes its bitmaps, fonts, paths and gradients.
#include "graphics/interfaces/bitmap.h"
#include "foundation/utf.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/draw_data_private.h"
#include "graphics/recorder/document_xml.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/graphics/recorder/sample_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// Zero-padded to eight upper-case digits, so the text can be compared with a literal: 0x00FFFF
// becomes "0000FFFF". Comparing text rather than numbers makes a failed check print readable
// colour words.
std::string hex(uint32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(v));
  return text;
}

// The stream and the resource factory are locals, so their references here end on return and the
// caller holds just the draw data. The result can be null, which is why the tests assert it before
// going on.
IPtr<IDrawData> load(const std::string& xml, IFactory2* target) {
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(xml);
  IPtr<ResourceFactory> resources(new ResourceFactory());
  return IPtr<IDrawData>(target->getDrawRecorderFactory()->loadDrawData(stream.get(), target, resources.get()));
}

// The first pixel where a and b differ, as text, or "" when they are equal.
std::string firstDifference(const std::vector<uint32>& a, const std::vector<uint32>& b) {
  // Must come before the loop, which reads b with an index bounded by the size of a alone.
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  // Pixels lie row by row, so the remainder by the width gives x and the quotient gives y: index
  // kSceneWidth + 2 is reported as "at 2,1".
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return "at " + std::to_string(i % kSceneWidth) + "," + std::to_string(i / kSceneWidth) + ": " + hex(a[i]) +
             " and " + hex(b[i]);
  return "";
}

}  // namespace

// Each pair records on one back end, then makes two pictures on the target: one by replay, one by
// making the calls directly. Comparing these shows that nothing was lost on the way. The fixed
// scene points checked afterwards catch a fault that both pictures would share.
TEST(CrossBackendReplay, AReplayDrawsWhatTheSameCallsDrawOnTheTarget) {
  // Pairs with the same name twice check the round trip on a single back end; the mixed ones check
  // that a recording is not tied to the back end that made it.
  const struct {
    const char* from;
    const char* to;
  } pairs[] = {{"D2D", "GDI+"}, {"GDI+", "D2D"}, {"D2D", "D2D"}, {"GDI+", "GDI+"}, {"DComp", "GDI+"},
               {"D2D", "GDI"},  {"GDI", "GDI+"}, {"GDI", "GDI"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(pair.from) + " to " + pair.to);
    // The false here matches the one given to drawSampleScene below, so the recording and the
    // direct drawing come from the same scene.
    const std::string xml = recordSampleScene(pair.from, false);
    ASSERT_FALSE(xml.empty());
    IPtr<IFactory2> target = factoryNamed(pair.to);
    ASSERT_TRUE(target);
    IPtr<IDrawData> data = load(xml, target.get());
    ASSERT_TRUE(data);
    IPtr<IDrawPlayer> player(target->getDrawRecorderFactory()->createPlayer());
    // EXPECT is used inside the lambda because an ASSERT would return from the lambda alone and
    // let the test run on.
    const std::vector<uint32> replayed = drawnPixels(target.get(), [&](IDrawDevice* device) {
      EXPECT_EQ(player->play(device, data.get(), 0xFFFFFFFFu, 0), S_OK);
    });
    const std::vector<uint32> direct =
        drawnPixels(target.get(), [&](IDrawDevice* device) { drawSampleScene(target.get(), device, false); });
    // The point checks below index replayed by y * kSceneWidth + x, so the test has to stop here
    // if the picture has another size.
    ASSERT_EQ(replayed.size(), size_t(kSceneWidth) * kSceneHeight);
    EXPECT_EQ(firstDifference(replayed, direct), "");
    // GDI drawing into a device context leaves the DIB's alpha alone; only
    // its bitmap devices repair it.
    const uint32 compared = std::strcmp(pair.to, "GDI") == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    // The mask is applied to both sides: on GDI an expected FF102030 is compared as 00102030,
    // while elsewhere the alpha byte counts too.
    for (const ScenePoint& p : sampleScenePoints())
      EXPECT_EQ(hex(replayed[size_t(p.y) * kSceneWidth + p.x] & compared), hex(p.color & compared))
          << p.x << "," << p.y;
    // Player and data go before the factory. detach() gives up the pointer without releasing it,
    // so the single release() returns the remaining count, and anything still holding the factory
    // shows up as a count above zero.
    player.reset();
    data.reset();
    EXPECT_EQ(target.detach()->release(), 0u);
  }
}

// The saved text is read twice: once as a bare document, which supplies the expected counts and
// font names, and once per back end as draw data, whose resource lists must match that document
// entry by entry.
TEST(CrossBackendReplay, LoadingMakesTheResourcesOnEveryBackEnd) {
  const std::string xml = recordSampleScene("D2D", true);
  ASSERT_FALSE(xml.empty());
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(xml);
  IPtr<Recorder::Document> document = Recorder::loadDocument(stream.get());
  ASSERT_TRUE(document);
  ASSERT_EQ(document->bitmaps->getCount(), 2u);
  ASSERT_EQ(document->graphicsPaths->getCount(), 2u);
  ASSERT_EQ(document->gradients->getCount(), 1u);
  // Taken from the document rather than written as a number, so the loop below follows whatever
  // fonts the scene records.
  const uint32 fontCount = document->fonts->getCount();

  for (const char* name : {"DComp", "D2D", "GDI", "GDI+"}) {
    SCOPED_TRACE(name);
    IPtr<IFactory2> target = factoryNamed(name);
    ASSERT_TRUE(target);
    IPtr<IDrawDataPrivate> data = libraryDrawData(load(xml, target.get()).get());
    ASSERT_TRUE(data);
    // Loading keeps one item for each recorded command, so a dropped or doubled command shows
    // here.
    EXPECT_EQ(data->getItemCount(), document->commands->getCount());
    ASSERT_EQ(data->getBitmaps().size(), 2u);
    for (const IPtr<IBitmap>& bitmap : data->getBitmaps()) {
      ASSERT_TRUE(bitmap);
      EXPECT_EQ(bitmap->getSize().width, 8);
      // The accessor is local to the loop body, so it is released before the next bitmap is
      // examined.
      IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(0));
      ASSERT_TRUE(rows);
      uint32 pixel = 0;
      // Four bytes per pixel, so column 3 starts 12 bytes into row 3. Copying with memcpy avoids
      // reading a uint32 through a byte pointer that may not be aligned for it.
      std::memcpy(&pixel, rows->getRow(3) + 4 * 3, 4);
      EXPECT_EQ(hex(pixel), "FF00FFFF");
    }

    ASSERT_EQ(data->getPaths().size(), 2u);
    for (const IPtr<IGraphicsPath>& path : data->getPaths()) {
      ASSERT_TRUE(path);
      Geometry::VRect<double> bounds;
      EXPECT_EQ(path->getBounds(bounds), S_OK);
      EXPECT_EQ(bounds.x, 60);
      EXPECT_EQ(bounds.width, 30);
    }
    // The list keeps its one entry even where no gradient can be made; the entry is then null.
    // Testing the first letter tells "DComp" and "D2D" from "GDI" and "GDI+", so a new back end
    // name has to fit that rule or the check must change.
    ASSERT_EQ(data->getGradients().size(), 1u);
    // Only the Direct2D back ends make gradients.
    EXPECT_EQ(bool(data->getGradients()[0]), name[0] == 'D') << name;

    ASSERT_EQ(data->getFonts().size(), fontCount);
    // Which fonts exist depends on the machine, so the expectation is worked out from the back
    // end's own collection: a font is due if its family or the fallback Segoe UI is found there.
    // With no collection or neither family, the entry must be null but still hold its place in the
    // list.
    for (uint32 i = 0; i < fontCount; ++i) {
      IFontCollection* fonts = target->getFontCollection();
      const std::wstring family = Core::utf8ToUtf16(document->fonts->getItems()[i]->name);
      const bool available = fonts && (fonts->findFamily(family.c_str()) || fonts->findFamily(L"Segoe UI"));
      EXPECT_EQ(bool(data->getFonts()[i]), available) << i;
      if (data->getFonts()[i]) EXPECT_EQ(data->getFonts()[i]->getSize(), 12);
    }
    data.reset();
    EXPECT_EQ(target.detach()->release(), 0u);
  }
}
