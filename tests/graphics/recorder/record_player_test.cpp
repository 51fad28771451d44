// The player over a logging device: how much is played, saves left open by
// the recording, resources that are missing or null, missing extensions,
// commands of no known kind, the clip overlay, and draw data that is not the
// library's or holds no document.
#include "foundation/istring.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/domain.h"
#include "graphics/recorder/draw_data.h"
#include "graphics/recorder/record_player.h"
#include "tests/graphics/recorder/fake_target_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::Recorder;
using Malvor::TestSupport::FakeTargetDevice;

namespace {

using Strings = std::vector<std::string>;

class FakePath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPath>> {
 public:
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Geometry::VRect<double>&) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
};

class FakeGradient : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGradient>> {};

// A host object that answers IDrawData's identifier with the public slots
// only.
class HostDrawData : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawData>> {
 public:
  IString* getItemText(uint32) override { return nullptr; }
  uint32 getItemCount() override { return 1; }
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* r) override { return r; }
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* r) override { return r; }
  bool hasItem(uint32 index) override { return index == 0; }
};

// A device whose transform is a scale by 2 and a move by (10, 20).
class ScaledDevice : public FakeTargetDevice {
 public:
  ResultCode getTransformMatrix(Geometry::VTransform<double>& out) override {
    // The base call is kept for its log entry, and its matrix is then overwritten. Without that
    // entry the scaled replay would log fewer calls, and the positions 11 to 13 checked later
    // would shift.
    FakeTargetDevice::getTransformMatrix(out);
    // A point (x, y) lands at (2x + 10, 2y + 20), so the inverse halves and then moves by (-5,
    // -10).
    out = {2, 0, 0, 2, 10, 20};
    return S_OK;
  }
};

// A command object of no kind the player knows, or of a class that is not
// the one its kind names.
class StrayCommand : public Command {
 public:
  explicit StrayCommand(uint32 kind) : Command(kind) {}
};

// Draw data with a 640 x 480 document whose commands are added in order.
struct Recording {
  Recording() : data(DrawData::create()) {
    document = createDocument();
    document->size = {640, 480};
    // The data and this struct share one document, which is why commands added after this call are
    // still played.
    data->setDocument(document.get());
  }
  template <class C>
  C& add() {
    IPtr<C> command(C::create());
    C& made = *command;
    // The list gets a reference of its own, because command gives up its own on return. The object
    // handed back to the test stays valid only as long as the list keeps it.
    document->commands->add(IPtr<Command>::share(command.get()));
    return made;
  }
  void addStray(uint32 kind) { document->commands->add(IPtr<Command>(new StrayCommand(kind))); }
  void addLineAt(double x) { add<DrawLine>().end = {x, x}; }

  // The log is returned as a copy and is not cleared first, so a device used twice would return
  // both replays. The other overload avoids that with a new device for each call.
  Strings play(FakeTargetDevice& device, uint32 maxCommands = 1000, uint32 flags = 0) {
    IPtr<IDrawPlayer> player(RecordPlayer::create());
    EXPECT_EQ(player->play(&device, data.get(), maxCommands, flags), S_OK);
    return device.log;
  }
  Strings play(uint32 maxCommands = 1000, uint32 flags = 0, bool withExtensions = true) {
    IPtr<FakeTargetDevice> device(new FakeTargetDevice(withExtensions));
    return play(*device, maxCommands, flags);
  }

  IPtr<DrawData> data;
  IPtr<Document> document;
};

}  // namespace

TEST(RecordPlayer, MaxCommandsLimitsTheReplayAndZeroPlaysNothing) {
  Recording recording;
  recording.add<SaveGlobalState>();
  recording.addLineAt(1);
  recording.addLineAt(2);
  EXPECT_EQ(recording.play(0), Strings{});
  // The limit counts recorded commands, not device calls: the save and the first line use up 2,
  // and the closing restore is added on top. With 3 that makes four calls, and a limit past the
  // end gives the same log.
  EXPECT_EQ(recording.play(2), (Strings{"saveGlobalState", "drawLine 0,0 1,1", "restoreGlobalState"}));
  EXPECT_EQ(recording.play(3), recording.play(0xFFFFFFFFu));
  EXPECT_EQ(recording.play(3).size(), 4u);
}

TEST(RecordPlayer, SavesLeftOpenAreRestoredAndExtraRestoresAddNothing) {
  Recording open;
  open.add<SaveGlobalState>();
  open.add<SaveGlobalState>();
  open.add<RestoreGlobalState>();
  open.addLineAt(1);
  EXPECT_EQ(open.play(), (Strings{"saveGlobalState", "saveGlobalState", "restoreGlobalState", "drawLine 0,0 1,1",
                                  "restoreGlobalState"}));

  Recording extra;
  extra.add<SaveGlobalState>();
  extra.add<RestoreGlobalState>();
  extra.add<RestoreGlobalState>();
  extra.addLineAt(1);
  // The second restore has no save to match but still reaches the device as recorded, and nothing
  // is added at the end to make up for it.
  EXPECT_EQ(extra.play(),
            (Strings{"saveGlobalState", "restoreGlobalState", "restoreGlobalState", "drawLine 0,0 1,1"}));
}

// The data gets no resource list or batch here, so even id 0 names nothing. The closing line
// proves that a skip does not end the replay, and play itself checks that the result stays S_OK.
TEST(RecordPlayer, CommandsNamingMissingResourcesAreSkippedAndLaterOnesPlayed) {
  Recording recording;
  recording.add<DrawBitmap>().bitmapID = 3;
  recording.add<DrawBitmapStreched>().bitmapID = 0;
  recording.add<DrawPath>().path = 0;
  recording.add<DrawString>().fontID = 0;
  recording.add<SetLineStyle>().styleID = 0;
  recording.add<Recorder::DrawFastLines>().linesID = 0;
  recording.add<Recorder::DrawFastRects>().rectsID = 7;
  recording.add<FillRectWithBitmap>().bitmapID = uint64(1) << 40;
  recording.add<DrawBitmapExt2>().bitmapID = 0;
  recording.add<SetClippingMask>();
  recording.add<DrawLinearGradient>();
  recording.add<DrawRadialGradient>().gradientID = 2;
  recording.addLineAt(5);
  EXPECT_EQ(recording.play(), Strings{"drawLine 0,0 5,5"});
}

// Unlike a missing id, these ids are within their lists: entry 0 of each list is null, while entry
// 1 of the paths and gradients is a real object.
TEST(RecordPlayer, NullEntriesReachOnlyAClippingMaskAndOnlyWithItsOtherPart) {
  Recording recording;
  PathArray paths;
  paths.push_back(IPtr<IGraphicsPath>());
  paths.push_back(IPtr<IGraphicsPath>(new FakePath()));
  recording.data->setPaths(paths);
  GradientArray gradients;
  gradients.push_back(IPtr<IGradient>());
  gradients.push_back(IPtr<IGradient>(new FakeGradient()));
  recording.data->setGradients(gradients);
  BitmapArray bitmaps;
  bitmaps.push_back(IPtr<IBitmap>());
  recording.data->setBitmaps(bitmaps);
  FontFaceArray fonts;
  fonts.push_back(IPtr<IFontFace>());
  recording.data->setFonts(fonts);

  recording.add<DrawPath>().path = 0;
  recording.add<DrawPath>().path = 1;
  recording.add<DrawString>().fontID = 0;
  recording.add<DrawBitmap>().bitmapID = 0;
  recording.add<DrawBitmapStreched>().bitmapID = 0;
  recording.add<FillRectWithBitmap>().bitmapID = 0;
  recording.add<DrawBitmapExt2>().bitmapID = 0;
  auto& linearNullPath = recording.add<DrawLinearGradient>();
  linearNullPath.pathID = 0;
  linearNullPath.gradientID = 1;
  auto& linearNullGradient = recording.add<DrawLinearGradient>();
  linearNullGradient.pathID = 1;
  linearNullGradient.gradientID = 0;
  auto& radial = recording.add<DrawRadialGradient>();
  radial.pathID = 1;
  radial.gradientID = 1;
  radial.radius = 4;
  auto& neither = recording.add<SetClippingMask>();
  neither.pathID = 0;
  neither.bitmapID = 0;
  // The mask is set from its path alone although its bitmap entry is null; the one before it, with
  // both entries null, does not reach the device.
  auto& pathOnly = recording.add<SetClippingMask>();
  pathOnly.pathID = 1;
  pathOnly.bitmapID = 0;
  pathOnly.pathEvenOdd = true;
  // The drawPath entry comes from the command with path 1, since the null path is dropped; the 0
  // after it is not the path's index.
  EXPECT_EQ(recording.play(),
            (Strings{"drawPath 0", "drawRadialGradient 0,0 4 0,0 0 0", "setClippingMask 0,0,0,0 evenodd"}));
}

TEST(RecordPlayer, ExtensionCommandsAreSkippedWithoutTheirExtension) {
  Recording recording;
  PathArray paths;
  paths.push_back(IPtr<IGraphicsPath>(new FakePath()));
  recording.data->setPaths(paths);
  GradientArray gradients;
  gradients.push_back(IPtr<IGradient>(new FakeGradient()));
  recording.data->setGradients(gradients);
  recording.add<DrawLinearGradient>().opacity = 0.5;
  recording.add<FillMesh>().coordinates = {1, 2, 3, 4, 5, 6};
  recording.addLineAt(1);
  EXPECT_EQ(recording.play(1000, 0, false), Strings{"drawLine 0,0 1,1"});
  EXPECT_EQ(recording.play(), (Strings{"drawLinearGradient 0,0 0,0 0.5 0", "fillMesh 6", "drawLine 0,0 1,1"}));
}

TEST(RecordPlayer, CommandsOfNoKnownKindOrAStrayClassAreSkipped) {
  Recording recording;
  recording.addStray(25);
  recording.addStray(0xFFFFFFFFu);
  // Here the kind is known but the class is wrong. Going by the kind alone would read an end point
  // that this object does not have.
  recording.addStray(Command::kDrawLine);
  // Had this stray been counted as an open save, a restoreGlobalState would follow the line in the
  // expected log.
  recording.addStray(Command::kSaveGlobalState);
  recording.addLineAt(2);
  EXPECT_EQ(recording.play(), Strings{"drawLine 0,0 2,2"});
}

TEST(RecordPlayer, BatchesAreReplayedThroughTheDevicesBatches) {
  Recording recording;
  IPtr<FastLines> lines(FastLines::create());
  for (double x : {1.0, 2.0}) {
    IPtr<LineDesc> line(LineDesc::create());
    line->end = {x, x};
    lines->lines.push_back(line);
  }
  recording.document->fastLines->add(lines);
  IPtr<FastRects> rects(FastRects::create());
  IPtr<RectDesc> rect(RectDesc::create());
  rect->rect = {1, 2, 3, 4};
  rects->rects.push_back(rect);
  recording.document->fastRects->add(rects);
  recording.add<Recorder::DrawFastLines>().linesID = 0;
  recording.add<Recorder::DrawFastRects>().drawMode = 2;
  // The player makes a device batch sized to the recorded one, fills it in recorded order and then
  // draws it, here 2 lines and then 1 rectangle.
  EXPECT_EQ(recording.play(),
            (Strings{"createFastLines 2", "batch.addLine 0,0 1,1", "batch.addLine 0,0 2,2", "drawFastLines",
                     "createFastRects 1", "batch.addRect 1,2,3,4", "drawFastRects 2"}));
}

TEST(RecordPlayer, TheClipOverlayComesAfterTheReplayInOneSavedState) {
  Recording recording;
  recording.add<SetClip>().rect = {1, 2, 3, 4};
  recording.add<SetClip>().rect = {5, 6, 7, 8};
  const Strings overlay = {"saveGlobalState",        "setClip 0,0,640,480", "setPenColor FFFF0000",
                           "setBrushColor 1400FF00", "setPenWidth 1",      "setDrawAntialiased 0"};

  Strings plain = overlay;
  // With the overlay asked for, each SetClip is followed by a query of the transform, as the
  // rectangle has to be mapped with the transform in force at that moment.
  plain.insert(plain.begin(), {"setClip 1,2,3,4", "getTransformMatrix", "setClip 5,6,7,8", "getTransformMatrix"});
  plain.insert(plain.end(), {"getTransformMatrix", "concatTransformMatrix 0,0", "drawRect 1,2,3,4 3",
                             "drawRect 5,6,7,8 3", "restoreGlobalState"});
  EXPECT_EQ(recording.play(1000, kPlayShowClipRects), plain);

  // The rectangles are kept in device space and drawn under the inverse of
  // the device's transform.
  IPtr<ScaledDevice> scaled(new ScaledDevice());
  // The additional flag bits in 0xF0 must change nothing in the sequence: the log keeps the 15
  // entries of the plain one.
  const Strings log = recording.play(*scaled, 1000, kPlayShowClipRects | 0xF0);
  ASSERT_EQ(log.size(), plain.size());
  EXPECT_EQ(log[11], "concatTransformMatrix -5,-10");
  // The clip 1,2,3,4 becomes 2*1+10, 2*2+20, 2*3, 2*4, so its size is scaled but not moved;
  // 5,6,7,8 likewise gives 20,32,14,16.
  EXPECT_EQ(log[12], "drawRect 12,24,6,8 3");
  EXPECT_EQ(log[13], "drawRect 20,32,14,16 3");

  // Without Ext2 the rectangles are drawn as recorded, under no inverse.
  Strings withoutExt2 = overlay;
  withoutExt2.insert(withoutExt2.begin(), {"setClip 1,2,3,4", "setClip 5,6,7,8"});
  withoutExt2.insert(withoutExt2.end(), {"drawRect 1,2,3,4 3", "drawRect 5,6,7,8 3", "restoreGlobalState"});
  EXPECT_EQ(recording.play(1000, kPlayShowClipRects, false), withoutExt2);

  EXPECT_EQ(recording.play(1000, 0), (Strings{"setClip 1,2,3,4", "setClip 5,6,7,8"}));
  // One command gives setClip and its transform query, then come the 6 opening overlay calls, then
  // the final query, the concat, one drawRect and the restore: 12 in all.
  EXPECT_EQ(recording.play(1, kPlayShowClipRects).size(), 1u + 1u + overlay.size() + 4u);
}

TEST(RecordPlayer, RefusesANullDeviceAndDataThatIsNotTheLibrarysOwn) {
  Recording recording;
  recording.addLineAt(1);
  IPtr<IDrawPlayer> player(RecordPlayer::create());
  IPtr<FakeTargetDevice> device(new FakeTargetDevice());
  IPtr<HostDrawData> host(new HostDrawData());
  EXPECT_EQ(player->play(nullptr, recording.data.get(), 1, 0), E_INVALIDARG);
  EXPECT_EQ(player->play(device.get(), nullptr, 1, 0), E_INVALIDARG);
  // The host object does answer IDrawData, so it is turned down only because it is not the
  // library's own kind of data.
  EXPECT_EQ(player->play(device.get(), host.get(), 1, 0), E_INVALIDARG);
  EXPECT_TRUE(device->log.empty());
  EXPECT_EQ(device->count, 1u);
}

TEST(RecordPlayer, DrawDataWithoutADocumentIsEmptyAndPlaysNothing) {
  IPtr<DrawData> data(DrawData::create());
  EXPECT_EQ(data->getItemCount(), 0u);
  EXPECT_FALSE(data->hasItem(0));
  EXPECT_EQ(data->getItemText(0), nullptr);
  EXPECT_EQ(data->getSize().width, 0);
  EXPECT_EQ(data->getSize().height, 0);
  IPtr<IDrawPlayer> player(RecordPlayer::create());
  IPtr<FakeTargetDevice> device(new FakeTargetDevice());
  // Even with the clip overlay asked for, the player succeeds without making a device call, not
  // even the overlay's save and restore.
  EXPECT_EQ(player->play(device.get(), data.get(), 10, kPlayShowClipRects), S_OK);
  EXPECT_TRUE(device->log.empty());
}

TEST(RecordPlayer, TheFactoryMakesPlayersThatAnswerTheirInterfaces) {
  IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "GDI+")));
  ASSERT_TRUE(factory);
  IPtr<IDrawPlayer> player(factory->getDrawRecorderFactory()->createPlayer());
  ASSERT_TRUE(player);
  EXPECT_TRUE(QueryPtr<IDrawPlayer>(player.get()));
  EXPECT_TRUE(QueryPtr<FUnknown>(player.get()));
  EXPECT_FALSE(QueryPtr<IDrawData>(player.get()));
  EXPECT_EQ(player->queryInterface(fuidData(IDrawPlayer::iid), nullptr), E_INVALIDARG);
  // The result 0 shows that the queries above gave back what they added and that this was the last
  // reference. The object is gone after it, so the pointer must be detached or its destructor
  // would release a second time.
  EXPECT_EQ(player->release(), 0u);
  player.detach();
}
