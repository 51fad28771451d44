// Loading saved recordings onto a logging fake factory: refused arguments,
// bitmaps from Base64, fonts by family with their fallback, path figures,
// gradients, and resources that cannot be made keeping their places.
#include "graphics/recorder/base64.h"
#include "graphics/recorder/draw_data_private.h"
#include "graphics/recorder/draw_recorder_factory.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/fake_target_factory.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/support/image_headers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

using Strings = std::vector<std::string>;

// recordingWith puts this in front of every text it builds.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Wraps the given lists in the root element of a recording. The text goes in as it is, so it must
// already be well-formed XML. The size 64,32 is what getSize is expected to return after loading.
std::string recordingWith(const std::string& lists) {
  return kDeclaration + "<DrawRecordingPol size=\"64,32\">" + lists + "</DrawRecordingPol>";
}

// Answers to FUnknown and nothing else, so it is a valid object that cannot serve as a resource
// factory.
class OnlyUnknown : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<FUnknown>> {};

// Holds what one load needs: the real recorder factory, a fake target factory that logs what it is
// asked for, and a resource context. The log grows with each load, so tests that change the fake's
// settings start with a new Loader.
struct Loader {
  Loader() : recorders(DrawRecorderFactory::create()), factory(new FakeTargetFactory()) {}

  // Loads from text and returns the private view, through which the tests look into the resource
  // lists. A refused load comes out as null.
  IPtr<IDrawDataPrivate> load(const std::string& text) {
    IPtr<Core::MemoryStreamBase<>> stream = streamOf(text);
    IPtr<IDrawData> data(recorders->loadDrawData(stream.get(), factory.get(), resources.get()));
    return libraryDrawData(data.get());
  }

  IPtr<IDrawRecorderFactory> recorders;
  IPtr<FakeTargetFactory> factory;
  IPtr<ResourceFactory> resources{new ResourceFactory()};
};

}  // namespace

TEST(RecordingLoading, RefusesMissingArgumentsAContextWithoutResourceFactoryAndNoRecording) {
  Loader loader;
  const std::string text = recordingWith("<CommandList><DrawLine end=\"1,2\" /></CommandList>");
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(text);
  IPtr<OnlyUnknown> unknown(new OnlyUnknown());
  // Each of these calls spoils one argument and keeps the others good, so the refusal can only
  // come from that argument.
  EXPECT_EQ(loader.recorders->loadDrawData(nullptr, loader.factory.get(), loader.resources.get()), nullptr);
  EXPECT_EQ(loader.recorders->loadDrawData(stream.get(), nullptr, loader.resources.get()), nullptr);
  EXPECT_EQ(loader.recorders->loadDrawData(stream.get(), loader.factory.get(), nullptr), nullptr);
  EXPECT_EQ(loader.recorders->loadDrawData(stream.get(), loader.factory.get(), unknown.get()), nullptr);
  // Back to the test's own single reference: the refused load did not hold on to the context.
  EXPECT_EQ(unknown->referenceCount(), 1u);
  EXPECT_FALSE(loader.load("<NotARecording />"));
  EXPECT_FALSE(loader.load(""));
  // None of the refusals got as far as asking the target factory for anything.
  EXPECT_TRUE(loader.factory->log.empty());

  // The same text loads once all arguments are good, which shows that the text was not the reason
  // for the refusals above.
  IPtr<IDrawDataPrivate> data = loader.load(text);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->getItemCount(), 1u);
  EXPECT_EQ(data->getSize().width, 64);
  EXPECT_EQ(data->getSize().height, 32);
}

TEST(RecordingLoading, BitmapsAreDecodedFromBase64InListOrder) {
  Loader loader;
  // The first entry is plain Base64 for two bytes. The second has a character after the padding,
  // which makes its data invalid as a whole, and the third has no data at all.
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(
      "<BitmapList><Bitmap data=\"TWE=\" /><Bitmap resID=\"1\" data=\"TWE=A\" /><Bitmap resID=\"2\" />"
      "<Bitmap resID=\"3\" data=\"YWJj\" /></BitmapList>"));
  ASSERT_TRUE(data);
  // Invalid and absent data still reach the factory, as empty streams, so the streams stay in step
  // with the list.
  EXPECT_EQ(loader.factory->bitmapStreams, (Strings{"Ma", "", "", "abc"}));
  // The fake factory makes no bitmaps: every entry is null, in its place.
  ASSERT_EQ(data->getBitmaps().size(), 4u);
  for (const IPtr<IBitmap>& bitmap : data->getBitmaps()) EXPECT_FALSE(bitmap);

  // Without a bitmap factory the load still succeeds, but the list stays empty instead of being
  // filled with null entries.
  Loader without;
  without.factory->withBitmapFactory = false;
  data = without.load(recordingWith("<BitmapList><Bitmap data=\"TWE=\" /></BitmapList>"));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->getBitmaps().empty());
  EXPECT_TRUE(without.factory->bitmapStreams.empty());
}

// An image header naming more pixels than any back end draws would make the
// platform's decoder allocate for all of them; such a bitmap loads as a null
// entry without reaching the factory, which may be the host's own. Images
// within the bound reach it.
TEST(RecordingLoading, AnImageTooLargeToDrawIsNotDecoded) {
  struct Image {
    const char* name;
    std::string bytes;
    // True when the bytes have to reach the bitmap factory.
    bool decoded;
  };
  // The largest accepted images here have 16384 x 16384 = 268435456 pixels. The 4294967295 x 1
  // case is a single row and still too large. The GIF declares a screen of only 16 x 16, so its
  // frame size has to be looked at as well, and the icon is judged by the PNG inside it.
  const Image images[] = {
      {"PNG of 100000 x 100000", pngFile(100000, 100000), false},
      {"PNG of 4294967295 x 1", pngFile(0xFFFFFFFFu, 1), false},
      {"PNG of 16384 x 16384", pngFile(16384, 16384), true},
      {"BMP of 100000 x 100000", bmpFile(100000, 100000, 16), false},
      {"BMP of 16384 x 16384", bmpFile(16384, 16384, 16), true},
      {"GIF frame of 65535 x 65535", gifFile(16, 16, 65535, 65535), false},
      {"JPEG of 65535 x 65535", jpegFile(65535, 65535), false},
      {"TIFF of 100000 x 60000", tiffFile(100000, 60000, true), false},
      {"DDS of 100000 x 100000", ddsFile(100000, 100000), false},
      {"icon holding a PNG of 100000 x 100000", iconFile(100000, 100000, true), false},
  };
  std::string list;
  Strings decoded;
  // The ids run from 0 without gaps, so each id is also the position in the loaded list.
  int id = 0;
  for (const Image& image : images) {
    list += "<Bitmap resID=\"" + std::to_string(id++) + "\" data=\"" +
            base64Encode(reinterpret_cast<const uint8*>(image.bytes.data()), image.bytes.size()) + "\" />";
    if (image.decoded) decoded.push_back(image.bytes);
  }
  Loader loader;
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith("<BitmapList>" + list + "</BitmapList>"));
  ASSERT_TRUE(data);
  // Just the accepted files arrive, byte for byte and in list order. A refused image is not even
  // passed on as an empty stream, unlike data that is invalid Base64.
  EXPECT_EQ(loader.factory->bitmapStreams, decoded);
  // Refused images still take up their entries, so the ids of later bitmaps keep pointing at the
  // right ones.
  EXPECT_EQ(data->getBitmaps().size(), std::size(images));
}

TEST(RecordingLoading, FontsAreFoundByNameElseAsSegoeUiElseLeaveANullEntry) {
  Loader loader;
  loader.factory->families = {"Arial", "Segoe UI"};
  // The second font names a family that the fake does not have, and the third leaves out its
  // style.
  const std::string fonts =
      "<FontList><Font name=\"Arial\" height=\"12\" style=\"1\" />"
      "<Font resID=\"1\" name=\"Nowhere\" height=\"9.5\" style=\"2\" />"
      "<Font resID=\"2\" name=\"Arial\" height=\"20\" /></FontList>";
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(fonts));
  ASSERT_TRUE(data);
  // The second lookup happens only after the first has failed. The substitute keeps the recorded
  // height and style, 9.5 and 2, and an absent style is passed as 0.
  EXPECT_EQ(loader.factory->log, (Strings{"findFamily Arial", "createFontFace 12 1", "findFamily Nowhere",
                                          "findFamily Segoe UI", "createFontFace 9.5 2", "findFamily Arial",
                                          "createFontFace 20 0"}));
  ASSERT_EQ(data->getFonts().size(), 3u);
  ASSERT_TRUE(data->getFonts()[1]);
  EXPECT_EQ(data->getFonts()[1]->getSize(), 9.5);

  // With the fallback family gone too, the middle font becomes null, and the third still sits at
  // index 2 with its height of 20.
  Loader bare;
  bare.factory->families = {"Arial"};
  data = bare.load(recordingWith(fonts));
  ASSERT_TRUE(data);
  ASSERT_EQ(data->getFonts().size(), 3u);
  EXPECT_TRUE(data->getFonts()[0]);
  EXPECT_FALSE(data->getFonts()[1]);
  ASSERT_TRUE(data->getFonts()[2]);
  EXPECT_EQ(data->getFonts()[2]->getSize(), 20);

  // No font collection gives an empty list, just as a missing bitmap factory does for bitmaps.
  Loader without;
  without.factory->withFontCollection = false;
  data = without.load(recordingWith(fonts));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->getFonts().empty());
}

TEST(RecordingLoading, AFontHeightNoDeviceCouldShowLeavesANullEntry) {
  Loader loader;
  std::string fonts = "<FontList>";
  // The one acceptable height comes last, because the checks below treat all entries before it as
  // refused. 100000 is still accepted and 100001 is not; zero, negative and non-finite heights are
  // refused too.
  const char* const heights[] = {"nan", "inf", "-inf", "1e300", "100001", "-5", "0", "100000"};
  for (size_t i = 0; i < std::size(heights); ++i)
    fonts += "<Font resID=\"" + std::to_string(i) + "\" name=\"Segoe UI\" height=\"" + heights[i] + "\" />";
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(fonts + "</FontList>"));
  ASSERT_TRUE(data);
  ASSERT_EQ(data->getFonts().size(), std::size(heights));
  // The bound i + 1 leaves out the last entry, which is checked separately.
  for (size_t i = 0; i + 1 < std::size(heights); ++i) EXPECT_FALSE(data->getFonts()[i]) << heights[i];
  EXPECT_TRUE(data->getFonts().back());
  EXPECT_EQ(loader.factory->log.back(), "createFontFace 100000 0");
}

TEST(RecordingLoading, PathsGetTheirFiguresAndUnknownSegmentsAddNothing) {
  Loader loader;
  // pointsUsed chooses the segment: 1 is a line, 2 a curve with one control point, 3 a curve with
  // two. The segments with 0 and 4 carry the point 9,9, which would show up in the log if they
  // added anything.
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(
      "<GraphicsPathList><GraphicsPath>"
      "<Figure filled=\"true\" closed=\"true\" startPoint=\"1,2\">"
      "<GraphicsPathLine to=\"3,4\" pointsUsed=\"1\" />"
      "<GraphicsPathLine to=\"9,9\" pointsUsed=\"0\" />"
      "<GraphicsPathLine to=\"5,6\" control1=\"7,8\" pointsUsed=\"2\" />"
      "<GraphicsPathLine to=\"9,9\" control1=\"9,9\" control2=\"9,9\" pointsUsed=\"4\" />"
      "<GraphicsPathLine to=\"9,10\" control1=\"11,12\" control2=\"13,14\" pointsUsed=\"3\" />"
      "</Figure><Figure startPoint=\"-1,-2\" /></GraphicsPath>"
      "<GraphicsPath resID=\"1\" /></GraphicsPathList>"));
  ASSERT_TRUE(data);
  // Control points are passed before the end point, so to="5,6" with control1="7,8" is logged as
  // 7,8 5,6. Without their attributes a figure is neither filled nor closed, and a path without
  // figures is still created and its edit begun and ended.
  EXPECT_EQ(loader.factory->log,
            (Strings{"createGraphicsPath", "beginEdit", "beginFigure 1,2 filled", "addLine 3,4", "addQuadBezier 7,8 5,6",
                     "addBezier 11,12 13,14 9,10", "closeFigure closed", "beginFigure -1,-2", "closeFigure open",
                     "endEdit", "createGraphicsPath", "beginEdit", "endEdit"}));
  EXPECT_EQ(data->getPaths().size(), 2u);
}

TEST(RecordingLoading, GradientsTheFactoryCannotMakeLeaveNullEntries) {
  Loader loader;
  loader.factory->makesGradients = false;
  // Colours are written red, green, blue, alpha, so 0,0,255,128 becomes 800000FF in the log. A
  // stop without pos lies at 0.
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(
      "<GradientList><Gradient><ColorStop color=\"255,0,0,255\" /><ColorStop color=\"0,0,255,128\" pos=\"1\" />"
      "</Gradient><Gradient resID=\"1\" /><Gradient resID=\"2\" /></GradientList>"));
  ASSERT_TRUE(data);
  // A gradient without stops is not filtered out: the factory is asked for it as well.
  EXPECT_EQ(loader.factory->log, (Strings{"createGradient FFFF0000@0 800000FF@1", "createGradient", "createGradient"}));
  ASSERT_EQ(data->getGradients().size(), 3u);
  for (const IPtr<IGradient>& gradient : data->getGradients()) EXPECT_FALSE(gradient);
}

TEST(RecordingLoading, LoadedDataReplaysWithItsResources) {
  Loader loader;
  // A DrawPath without a path attribute uses entry 0, the only path in the list. The second
  // DrawPath names entry 1, which does not exist.
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(
      "<GraphicsPathList><GraphicsPath /></GraphicsPathList>"
      "<GradientList><Gradient /></GradientList>"
      "<CommandList><DrawPath drawMode=\"2\" /><DrawPath path=\"1\" /><DrawLinearGradient opacity=\"1\" />"
      "<SetClip rect=\"1,2,3,4\" /></CommandList>"));
  ASSERT_TRUE(data);
  IPtr<IDrawPlayer> player(loader.recorders->createPlayer());
  IPtr<FakeTargetDevice> device(new FakeTargetDevice());
  EXPECT_EQ(player->play(device.get(), data.get(), 100, 0), S_OK);
  // The draw with the unknown path leaves no trace in the log, and the play still returns S_OK and
  // goes on to the commands after it. Attributes left out of the gradient draw arrive as zeros.
  EXPECT_EQ(device->log, (Strings{"drawPath 2", "drawLinearGradient 0,0 0,0 1 0", "setClip 1,2,3,4"}));
}

TEST(RecordingLoading, APathWithAPointBeyondSinglePrecisionIsNotMade) {
  Loader loader;
  // 1e308 is a finite double but exceeds the largest float, about 3.4e38, whereas 3e38 fits. The
  // first three paths have such a point, or a non-finite one, where it would be used. The last has
  // them only in a control point that a line ignores and in a segment whose pointsUsed of 4 adds
  // nothing.
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(
      "<GraphicsPathList><GraphicsPath><Figure startPoint=\"1e308,0\" /></GraphicsPath>"
      "<GraphicsPath resID=\"1\"><Figure><GraphicsPathLine to=\"nan,1\" pointsUsed=\"1\" /></Figure></GraphicsPath>"
      "<GraphicsPath resID=\"2\"><Figure><GraphicsPathLine control2=\"0,-inf\" pointsUsed=\"3\" /></Figure>"
      "</GraphicsPath><GraphicsPath resID=\"3\"><Figure startPoint=\"3e38,-3e38\" /></GraphicsPath>"
      "<GraphicsPath resID=\"4\"><Figure><GraphicsPathLine to=\"1,2\" control2=\"0,-inf\" pointsUsed=\"1\" />"
      "<GraphicsPathLine to=\"inf,0\" pointsUsed=\"4\" /></Figure></GraphicsPath>"
      "</GraphicsPathList>"));
  ASSERT_TRUE(data);
  ASSERT_EQ(data->getPaths().size(), 5u);
  EXPECT_FALSE(data->getPaths()[0]);
  EXPECT_FALSE(data->getPaths()[1]);
  EXPECT_FALSE(data->getPaths()[2]);
  EXPECT_TRUE(data->getPaths()[3]);
  // Points a segment does not use never reach the platform.
  EXPECT_TRUE(data->getPaths()[4]);
  // The refused paths leave no entry at all, not even createGraphicsPath, so a path's points are
  // examined before its first call to the factory. A figure without startPoint begins at 0,0.
  EXPECT_EQ(loader.factory->log,
            (Strings{"createGraphicsPath", "beginEdit", "beginFigure 3e+38,-3e+38", "closeFigure open", "endEdit",
                     "createGraphicsPath", "beginEdit", "beginFigure 0,0", "addLine 1,2", "closeFigure open",
                     "endEdit"}));
}

TEST(RecordingLoading, AMasksPathWithoutFiguresLoadsAsTheMissingPathItWasRecordedFrom) {
  Loader loader;
  // Paths 0 and 1 are both empty and differ only in the command that refers to them: a clipping
  // mask for the first, a DrawPath for the second. Path 2 belongs to a mask too, but has a figure.
  IPtr<IDrawDataPrivate> data = loader.load(recordingWith(
      "<GraphicsPathList><GraphicsPath /><GraphicsPath resID=\"1\" />"
      "<GraphicsPath resID=\"2\"><Figure startPoint=\"1,1\" /></GraphicsPath></GraphicsPathList>"
      "<CommandList><SetClippingMask pathID=\"0\" /><DrawPath path=\"1\" /><SetClippingMask pathID=\"2\" />"
      "</CommandList>"));
  ASSERT_TRUE(data);
  ASSERT_EQ(data->getPaths().size(), 3u);
  EXPECT_FALSE(data->getPaths()[0]);  // a mask's missing path
  EXPECT_TRUE(data->getPaths()[1]);   // an empty path a client drew
  EXPECT_TRUE(data->getPaths()[2]);
}
