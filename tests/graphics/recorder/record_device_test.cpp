// The recording draw device over a logging fake target: forwarding and
// record-only, resource indexes, line-style interning, bounds, batches, the
// hand-over to draw data and the written recording.
#include "foundation/istring.h"
#include "foundation/memorystream.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/base64.h"
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/draw_data_private.h"
#include "graphics/recorder/record_device.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/support/factory_without_bitmaps.h"
#include "tests/support/host_objects.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <limits>
#include <utility>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::FakeTargetDevice;

namespace {

using Strings = std::vector<std::string>;

// The caller receives one reference. An IPtr built from the result takes that reference over
// without adding another, which is why a test can later expect release() to answer 0. A caller
// that keeps the raw pointer must release it itself.
IFactory2* makeFactory(const char* name) {
  return static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name));
}

// Fixture for most tests: a logging fake target, a real factory and a recorder made for both.
// Declare it before other locals in a test, because locals are destroyed in reverse order and the
// destructor checks that no reference to the factory is left.
struct Rig {
  explicit Rig(bool recordOnly = false, bool withExtensions = true, const char* backEnd = "GDI+")
      : target(new FakeTargetDevice(withExtensions)), factory(makeFactory(backEnd)) {
    // The size is passed by pointer here, and tests later read the width 640 back from handed-over
    // data and from a loaded recording.
    const Geometry::VSize<double> size{640, 480};
    recorder = IPtr<IDrawRecorder>(
        factory->getDrawRecorderFactory()->createRecorder(target.get(), factory.get(), &size, recordOnly));
  }
  // The recorder and the target go first, so that the count of 0 shows neither of them still holds
  // the factory. The explicit release() has then used up the reference owned by the IPtr, so
  // detach() must follow or the member's destructor would release the factory a second time.
  ~Rig() {
    recorder.reset();
    target.reset();
    if (factory) EXPECT_EQ(factory->release(), 0u);
    factory.detach();
  }
  // The recording so far, handed over into new draw data.
  IPtr<IDrawDataPrivate> handOver() {
    // Each call fills a new data object and leaves the recorder with an empty document, so a
    // second call returns just what was recorded in between. The checks on the private interface,
    // such as the document and the bitmap list, go through the pointer that libraryDrawData
    // answers.
    IPtr<IDrawData> data(factory->getDrawRecorderFactory()->createDrawData());
    EXPECT_EQ(recorder->getDrawData(data.get(), resources.get()), S_OK);
    return libraryDrawData(data.get());
  }
  // The recorder is created in the constructor body because it needs both the target and the
  // factory, which are initialised before the body runs.
  IPtr<FakeTargetDevice> target;
  IPtr<IFactory2> factory;
  IPtr<IDrawRecorder> recorder;
  IPtr<TestSupport::ResourceFactory> resources{new TestSupport::ResourceFactory()};
};

// Answers the command at an index as the class C, or null when the index is past the end, the slot
// is empty or the command is of another class. The pointer is borrowed from the document, so the
// document must outlive its use.
template <class C>
C* commandAt(Recorder::Document& document, uint32 index) {
  if (index >= document.commands->getCount()) return nullptr;
  Recorder::Command* command = document.commands->getItems()[index].get();
  // The type ids must be equal, and that check is what makes the static_cast valid. A command of a
  // class derived from C has its own id and would be answered as null.
  return command && command->getTypeId() == Nev::typeIdOf<C>() ? static_cast<C*>(command) : nullptr;
}

// A host path that describes itself through IGraphicsPathIterator.
class HostPath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                     Directly<IGraphicsPath, IGraphicsPathIterator>> {
 public:
  // Editing, bounds and cloning all answer nothing, so a recorder can learn the shape from
  // iterate() alone.
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Geometry::VRect<double>&) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
  ResultCode iterate(IGraphicsPathAccessor* sink) override {
    sink->addLine({9, 9});  // before any figure: nothing to add it to
    // From here the sink receives one filled, closed figure of three segments: a line, a quadratic
    // curve with two points and a cubic curve with three. UnrecordableResourcesKeepTheirPlaces
    // checks these numbers after a write and a load.
    sink->beginFigure({1, 2}, true);
    sink->addLine({3, 4});
    sink->addQuadBezier({5, 6}, {7, 8});
    sink->addBezier({1, 1}, {2, 2}, {3, 3});
    sink->closeFigure(true);
    return S_OK;
  }
};

// A path that cannot describe itself.
class OpaquePath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPath>> {
 public:
  // The class lists IGraphicsPath alone, so a query for IGraphicsPathIterator finds nothing. A
  // recorder still has to give such a path an index.
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Geometry::VRect<double>&) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
};

// A gradient implemented outside the library that reports two stops, at 0 and 1, through the
// iterator interface. The recorder has to read them from there when it writes.
class HostGradient
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGradient, IGradientIterator>> {
 public:
  ResultCode iterate(IGradientAccessor* sink) override {
    sink->addColorStop(0xFF112233u, 0);
    sink->addColorStop(0x80445566u, 1);
    return S_OK;
  }
};

// A host object that answers IDrawData's identifier with only the public
// slots.
class HostDrawData : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawData>> {
 public:
  IString* getItemText(uint32) override { return nullptr; }
  uint32 getItemCount() override { return 0; }
  // The result travels through the caller's pointer, which is answered unchanged. Nothing is
  // stored in it, so a caller sees whatever it had put there.
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* r) override { return r; }
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* r) override { return r; }
  bool hasItem(uint32) override { return false; }
};

// A stream that refuses every write.
class FullStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  ResultCode read(void*, int32, int32* n) override {
    if (n) *n = 0;
    return E_FAIL;
  }
  // Reports zero bytes written as well as the failure, so a caller that looks at either the count
  // or the result notices it.
  ResultCode write(void*, int32, int32* n) override {
    if (n) *n = 0;
    return E_FAIL;
  }
  ResultCode seek(int64, int32, int64*) override { return E_FAIL; }
  ResultCode tell(int64* p) override {
    if (p) *p = 0;
    return S_OK;
  }
};

// Makes a 2 by 2 bitmap with all four pixels set to one value, so that two bitmaps can differ in
// content as well as in identity. The result is empty if the factory cannot create a bitmap. If
// locking fails, the bitmap is still answered, with its pixels not written.
IPtr<IBitmap> makeBitmap(IFactory* factory, uint32 pixel) {
  IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({2, 2}));
  if (!bitmap) return bitmap;
  // The accessor is a local, so it is released when the function returns, before the caller draws
  // with the bitmap. A pixel takes 4 bytes: the one at x = 1, y = 1 is copied to offset 4 of row
  // 1.
  IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(kLockWrite));
  if (access)
    for (uint32 y = 0; y < 2; ++y)
      for (uint32 x = 0; x < 2; ++x) std::memcpy(access->getRow(y) + x * 4, &pixel, 4);
  return bitmap;
}

}  // namespace

// Runs a table of calls through the recorder and checks three things for each: the target's result
// comes back, the target logs exactly one line, and the command is recorded at the position of its
// table row.
TEST(RecordDevice, ForwardsEveryCallAndAnswersTheTargetsResult) {
  Rig rig(false, true, "D2D");  // a back end that makes gradients
  ASSERT_TRUE(rig.recorder);
  IDrawRecorder* r = rig.recorder.get();
  IPtr<IBitmap> bitmap = makeBitmap(rig.factory.get(), 0xFF0000FFu);
  IPtr<HostPath> path(new HostPath());
  const ColorARGB colors[2] = {0xFF000000u, 0xFFFFFFFFu};
  const double positions[2] = {0, 1};
  IPtr<IGradient> gradient(rig.factory->createGradient(2, colors, positions));
  // Batches come from the recorder and not from the target, because the recorder must know their
  // contents when they are drawn. They stay empty here, since this test looks at the draw call and
  // not at the items.
  IPtr<IFastLines> lines(r->createFastLines(1));
  IPtr<IFastRects> rects(r->createFastRects(1));
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(gradient);
  ASSERT_TRUE(lines);
  ASSERT_TRUE(rects);
  Geometry::VTransform<double> scale;
  scale.xx = 2;
  // The cap is set to 2, the number the expected setLineStyle line ends with.
  LineStyle style{};
  style.cap = 2;
  // The second argument of fillMesh counts floats and not points, so this array is passed with 6.
  const float mesh[6] = {0, 0, 1, 0, 0, 1};
  // The extension calls are reached through interfaces queried from the recorder. These are
  // available here because the fake target was created with its extensions.
  QueryPtr<IDrawDeviceExt1> ext1(r);
  QueryPtr<IDrawDeviceExt2> ext2(r);
  QueryPtr<IDrawDeviceGradient> gradients(r);
  QueryPtr<IDrawDeviceMesh> meshes(r);
  ASSERT_TRUE(ext1 && ext2 && gradients && meshes);

  struct Case {
    std::function<ResultCode()> call;
    const char* forwarded;  // the line the target logs
    const char* recorded;   // the command's class
  };
  // The lambdas capture the locals above by reference, so those must stay alive until the loop
  // below has run. The row order matters too, since row i is compared with recorded item i. Class
  // names in the last column are spelled exactly as the item text gives them.
  const Case cases[] = {
      {[&] { return r->drawLine({1, 2}, {3, 4}); }, "drawLine 1,2 3,4", "DrawLine"},
      {[&] { return r->drawRect({1, 2, 3, 4}, 3); }, "drawRect 1,2,3,4 3", "DrawRect"},
      {[&] { return r->drawEllipse({5, 6, 7, 8}, 2); }, "drawEllipse 5,6,7,8 2", "DrawEllipse"},
      {[&] { return r->drawPath(path.get(), 1, &scale); }, "drawPath 1 matrix", "DrawPath"},
      {[&] { return r->drawString(L"x", {1, 1, 9, 9}, nullptr, 0xFF112233u, 2); }, "drawString 1,1,9,9 FF112233 2",
       "DrawString"},
      {[&] { return r->drawBitmap(bitmap.get(), {0, 0, 2, 2}, {7, 8}, 0.25); }, "drawBitmap 0,0,2,2 7,8 0.25",
       "DrawBitmap"},
      {[&] { return r->drawBitmapStretched(bitmap.get(), {1, 2, 3, 4}, 0.5); }, "drawBitmapStretched 1,2,3,4 0.5",
       "DrawBitmapStreched"},
      {[&] { return r->clearRect({0, 0, 6, 6}); }, "clearRect 0,0,6,6", "ClearRect"},
      {[&] { return r->setDrawAntialiased(true); }, "setDrawAntialiased 1", "SetDrawAntialiased"},
      {[&] { return r->setPenColor(0x80FF0000u); }, "setPenColor 80FF0000", "SetPenColor"},
      {[&] { return r->setPenWidth(1.5); }, "setPenWidth 1.5", "SetPenWidth"},
      {[&] { return r->setLineStyle(style); }, "setLineStyle 2", "SetLineStyle"},
      {[&] { return r->setBrushColor(0x12345678u); }, "setBrushColor 12345678", "SetBrushColor"},
      {[&] { return r->concatTransformMatrix({1, 0, 0, 1, 5, 6}); }, "concatTransformMatrix 5,6",
       "ConcatTransformMatrix"},
      {[&] { return r->setClip({1, 1, 5, 5}); }, "setClip 1,1,5,5", "SetClip"},
      {[&] { return r->saveGlobalState(); }, "saveGlobalState", "SaveGlobalState"},
      {[&] { return r->restoreGlobalState(); }, "restoreGlobalState", "RestoreGlobalState"},
      {[&] { return r->drawFastLines(lines.get()); }, "drawFastLines", "DrawFastLines"},
      {[&] { return r->drawFastRects(rects.get(), 2); }, "drawFastRects 2", "DrawFastRects"},
      {[&] { return ext1->fillRectWithBitmap({1, 1, 2, 2}, bitmap.get(), 0.5); }, "fillRectWithBitmap 1,1,2,2 0.5",
       "FillRectWithBitmap"},
      {[&] { return ext1->setClippingMask(bitmap.get(), {0, 0, 2, 2}, path.get(), true); },
       "setClippingMask 0,0,2,2 evenodd", "SetClippingMask"},
      {[&] { return ext2->drawBitmapExt2(bitmap.get(), 2, {0, 0, 1, 1}, {3, 3}, 0.75); },
       "drawBitmapExt2 2 0,0,1,1 3,3 0.75", "DrawBitmapExt2"},
      {[&] { return gradients->drawLinearGradient(path.get(), gradient.get(), {0, 0}, {4, 4}, 0.5, nullptr, 2); },
       "drawLinearGradient 0,0 4,4 0.5 2", "DrawLinearGradient"},
      {[&] { return gradients->drawRadialGradient(path.get(), gradient.get(), {1, 1}, 3, {2, 2}, 0.75, nullptr, 1); },
       "drawRadialGradient 1,1 3 2,2 0.75 1", "DrawRadialGradient"},
      {[&] { return meshes->fillMesh(mesh, 6); }, "fillMesh 6", "FillMesh"},
  };
  // An answer no slot makes up on its own.
  const ResultCode kAnswer = ResultCode(0x8000ABCD);
  // Creating the two batches above has already been logged by the target, so the log is emptied
  // before lines are compared.
  rig.target->log.clear();
  rig.target->answer = kAnswer;
  // The log is cleared after each call. Comparing it with a list of one entry therefore also
  // catches a call that is forwarded twice or that triggers another one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forwarded);
    EXPECT_EQ(c.call(), kAnswer);
    EXPECT_EQ(rig.target->log, (Strings{c.forwarded}));
    rig.target->log.clear();
  }
  // The odd answer has to go before the query, which is expected to succeed. The width 42 comes
  // from the fake target, so it proves that the output pointer was passed through.
  rig.target->answer = S_OK;
  double width = 0;
  EXPECT_EQ(r->getStringWidth(nullptr, L"x", &width), S_OK);
  EXPECT_EQ(width, 42);
  EXPECT_EQ(rig.target->log, (Strings{"getStringWidth"}));

  // A failed call on the target is recorded all the same; queries are not.
  IPtr<IDrawDataPrivate> data = rig.handOver();
  ASSERT_TRUE(data);
  // The table has 25 rows and getStringWidth was called as well, so a count of 25 shows that the
  // query left no command behind.
  ASSERT_EQ(data->getItemCount(), uint32(std::size(cases)));
  for (uint32 i = 0; i < data->getItemCount(); ++i) {
    IPtr<IString> text(data->getItemText(i));
    ASSERT_TRUE(text) << i;
    const std::string line = text->getNarrowText();
    // An item text is the class name, optionally followed by a space and the values in brackets.
    // If there is no space, find answers npos and substr keeps the whole line, so commands without
    // values compare correctly too.
    EXPECT_EQ(line.substr(0, line.find(' ')), cases[i].recorded) << line;
  }
}

// In record-only mode the drawing calls answer S_OK without reaching the target. Text measuring
// must still go to it, because the recorder has no width of its own to answer.
TEST(RecordDevice, RecordOnlyKeepsDrawingFromTheTargetButNotQueries) {
  Rig rig(true);
  EXPECT_EQ(rig.recorder->drawLine({1, 2}, {3, 4}), S_OK);
  // The temporary vector is destroyed at the end of this statement, so the command has to hold its
  // own copy of the floats. The size check at the end of the test reads that copy.
  EXPECT_EQ(static_cast<RecordDevice*>(rig.recorder.get())->fillMesh(std::vector<float>(6, 1.f).data(), 6), S_OK);
  double width = 0;
  EXPECT_EQ(rig.recorder->getStringWidth(nullptr, L"x", &width), S_OK);
  EXPECT_EQ(rig.target->log, (Strings{"getStringWidth"}));
  IPtr<IDrawDataPrivate> data = rig.handOver();
  ASSERT_EQ(data->getItemCount(), 2u);
  auto* mesh = commandAt<Recorder::FillMesh>(*data->getDocument(), 1);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->coordinates.size(), 6u);
}

// A recorder can be created without a target, but its drawing calls then answer E_UNEXPECTED and
// add no command. The factory is held as a raw pointer here and released by hand at the end.
TEST(RecordDevice, WithoutTargetNothingIsRecorded) {
  IFactory2* factory = makeFactory("GDI+");
  IPtr<IDrawRecorder> recorder(factory->getDrawRecorderFactory()->createRecorder(nullptr, factory, nullptr, false));
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->drawLine({1, 2}, {3, 4}), E_UNEXPECTED);
  EXPECT_EQ(recorder->setClip({0, 0, 1, 1}), E_UNEXPECTED);
  EXPECT_EQ(recorder->createFastLines(3), nullptr);
  EXPECT_EQ(recorder->getStringWidth(nullptr, L"x", nullptr), E_UNEXPECTED);
  // The recorder still answers for itself.
  EXPECT_TRUE(QueryPtr<IDrawDevice>(recorder.get()));
  EXPECT_TRUE(QueryPtr<FUnknown>(recorder.get()));
  EXPECT_FALSE(QueryPtr<IDrawDeviceExt1>(recorder.get()));
  // Asking for an extension without a target answers E_UNEXPECTED, since there is no target to
  // ask. The output pointer must still come back null, or the IPtr would later release a pointer
  // it never received.
  IPtr<IDrawDeviceMesh> mesh;
  EXPECT_EQ(recorder->queryInterface(fuidData(IDrawDeviceMesh::iid), reinterpret_cast<void**>(mesh.outPtr())),
            E_UNEXPECTED);
  EXPECT_FALSE(mesh);
  IPtr<IDrawData> data(factory->getDrawRecorderFactory()->createDrawData());
  IPtr<TestSupport::ResourceFactory> resources(new TestSupport::ResourceFactory());
  ASSERT_EQ(recorder->getDrawData(data.get(), resources.get()), S_OK);
  EXPECT_EQ(data->getItemCount(), 0u);
  // The recorder was created with a null size, which is handed over as a width of 0.
  EXPECT_EQ(data->getSize().width, 0);
  // Both objects must be gone before the factory's count is checked.
  data.reset();
  recorder.reset();
  EXPECT_EQ(factory->release(), 0u);
}

// The recorder offers an extension interface exactly when its target does. The loop runs once with
// a target that has the extensions and once with one that has none, each in a rig of its own.
TEST(RecordDevice, AnswersItsOwnInterfacesAndTheExtensionsOfItsTarget) {
  struct Case {
    bool withExtensions;
    bool ext;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    Rig rig(false, c.withExtensions);
    EXPECT_TRUE(QueryPtr<IDrawRecorder>(rig.recorder.get()));
    EXPECT_TRUE(QueryPtr<IDrawDevice>(rig.recorder.get()));
    EXPECT_EQ(bool(QueryPtr<IDrawDeviceExt1>(rig.recorder.get())), c.ext);
    EXPECT_EQ(bool(QueryPtr<IDrawDeviceExt2>(rig.recorder.get())), c.ext);
    EXPECT_EQ(bool(QueryPtr<IDrawDeviceGradient>(rig.recorder.get())), c.ext);
    EXPECT_EQ(bool(QueryPtr<IDrawDeviceMesh>(rig.recorder.get())), c.ext);
    EXPECT_FALSE(QueryPtr<ITextDevice>(rig.recorder.get()));
    // A null output pointer is refused even for an interface the recorder does support.
    EXPECT_EQ(rig.recorder->queryInterface(fuidData(IDrawDevice::iid), nullptr), E_INVALIDARG);
    // Without the target's extension there is nothing to draw through.
    if (!c.withExtensions) {
      // The cast reaches methods that a query would not hand out for this target. They answer
      // E_NOTIMPL although the mesh and bitmap are null, so the missing extension decides the
      // result here and not the arguments.
      EXPECT_EQ(static_cast<RecordDevice*>(rig.recorder.get())->fillMesh(nullptr, 0), E_NOTIMPL);
      EXPECT_EQ(static_cast<RecordDevice*>(rig.recorder.get())->drawBitmapExt2(nullptr, 1, {}, {}, 1), E_NOTIMPL);
    }
  }
}

// Calls methods by their number in the virtual table, as a binary client would. Adding, removing
// or reordering a virtual method in the interfaces shifts these numbers and breaks such clients
// even though the source still compiles.
TEST(RecordDevice, SlotsOfTheRecorderAreTheDeviceSlotsThenItsOwn) {
  Rig rig;
  void* object = rig.recorder.get();
  // Slot 12 has to be setPenColor, and the line in the target's log shows that this method was
  // reached with its argument intact.
  EXPECT_EQ(TestSupport::callSlot<ResultCode>(object, 12, ColorARGB(0xFF0000FFu)), S_OK);
  EXPECT_EQ(rig.target->log, (Strings{"setPenColor FF0000FF"}));
  // Slots 27 and 28 are the recorder's own methods, getDrawData and writeRecording. A null first
  // argument is refused, which lets the test call them without preparing data or a stream.
  EXPECT_EQ(TestSupport::callSlot<ResultCode>(object, 27, static_cast<IDrawData*>(nullptr),
                                              static_cast<FUnknown*>(rig.resources.get())),
            E_INVALIDARG);
  EXPECT_EQ(TestSupport::callSlot<ResultCode>(object, 28, static_cast<IBStream*>(nullptr),
                                              static_cast<FUnknown*>(rig.resources.get())),
            E_INVALIDARG);
}

// The same object gets the same index however often it is drawn, and a new object gets the next
// one. Drawing a, b and a again therefore records 0, 1 and 0, with two bitmaps in the list.
TEST(RecordDevice, ResourcesAreInternedByIdentity) {
  Rig rig;
  IPtr<IBitmap> a = makeBitmap(rig.factory.get(), 0xFF0000FFu);
  IPtr<IBitmap> b = makeBitmap(rig.factory.get(), 0xFFFF0000u);
  ASSERT_TRUE(a && b);
  rig.recorder->drawBitmap(a.get(), {0, 0, 2, 2}, {0, 0}, 1);
  rig.recorder->drawBitmapStretched(b.get(), {0, 0, 4, 4}, 1);
  rig.recorder->drawBitmap(a.get(), {0, 0, 2, 2}, {5, 5}, 0.5);
  // A null font takes an index like any other, so the command names font 0 and the font list has
  // one empty entry. Fonts and bitmaps are numbered separately, each from 0.
  rig.recorder->drawString(L"x", {0, 0, 10, 10}, nullptr, 0xFF000000u, 0);
  IPtr<IDrawDataPrivate> data = rig.handOver();
  Recorder::Document& doc = *data->getDocument();
  EXPECT_EQ(commandAt<Recorder::DrawBitmap>(doc, 0)->bitmapID, 0u);
  EXPECT_EQ(commandAt<Recorder::DrawBitmapStreched>(doc, 1)->bitmapID, 1u);
  EXPECT_EQ(commandAt<Recorder::DrawBitmap>(doc, 2)->bitmapID, 0u);
  EXPECT_EQ(commandAt<Recorder::DrawString>(doc, 3)->fontID, 0u);
  ASSERT_EQ(data->getBitmaps().size(), 2u);
  EXPECT_EQ(data->getBitmaps()[0].get(), a.get());
  EXPECT_EQ(data->getBitmaps()[1].get(), b.get());
  ASSERT_EQ(data->getFonts().size(), 1u);
  EXPECT_FALSE(data->getFonts()[0]);
}

// Line styles are compared by value, unlike bitmaps. The four accepted calls pass dashed, an equal
// copy, round and dashed again, which gives the ids 0, 0, 1, 0 and two stored styles.
TEST(RecordDevice, LineStylesAreInternedByEquality) {
  Rig rig;
  LineStyle dashed;
  dashed.dashCount = 2;
  dashed.dashLengths[0] = 4;
  dashed.dashLengths[1] = 2;
  LineStyle same = dashed;
  same.dashLengths[5] = 99;  // beyond the dash count: not compared
  LineStyle round;
  round.cap = LineStyle::kCapRound;
  LineStyle nan;
  nan.miterLimit = std::numeric_limits<double>::quiet_NaN();
  for (const LineStyle* style : {&dashed, &same, &round, &dashed}) rig.recorder->setLineStyle(*style);
  // A style no device can draw is not recorded at all.
  EXPECT_EQ(rig.recorder->setLineStyle(nan), E_INVALIDARG);
  IPtr<IDrawDataPrivate> data = rig.handOver();
  Recorder::Document& doc = *data->getDocument();
  // Five calls were made and four commands exist, because the style with the NaN miter limit was
  // refused.
  ASSERT_EQ(doc.commands->getCount(), 4u);
  std::vector<uint64> ids;
  for (uint32 i = 0; i < 4; ++i) ids.push_back(commandAt<Recorder::SetLineStyle>(doc, i)->styleID);
  EXPECT_EQ(ids, (std::vector<uint64>{0, 0, 1, 0}));
  ASSERT_EQ(doc.lineStyles->getCount(), 2u);
  // A style's resID has to match its position in the list, since commands refer to it by that
  // number.
  for (uint32 i = 0; i < 2; ++i) EXPECT_EQ(doc.lineStyles->getItems()[i]->resID, i);
  EXPECT_EQ(doc.lineStyles->getItems()[1]->style.cap, LineStyle::kCapRound);
}

// The bounds are the first clip mapped through the transform in force when it was set. With an
// offset of 5, the clip at 10,20 moves to 15,25 and keeps its size of 30 by 40. The second clip
// would give 5,5 with size 1 by 1 and must be ignored.
TEST(RecordDevice, TheFirstClipUnderTheTransformGivesTheBounds) {
  Rig rig;
  Geometry::VTransform<double> translate;
  translate.dx = 5;
  translate.dy = 5;
  rig.recorder->concatTransformMatrix(translate);
  rig.recorder->setClip({10, 20, 30, 40});
  rig.recorder->setClip({0, 0, 1, 1});
  IPtr<IDrawDataPrivate> data = rig.handOver();
  const Geometry::VRect<double> bounds = data->getBounds();
  EXPECT_EQ(bounds.x, 15);
  EXPECT_EQ(bounds.y, 25);
  EXPECT_EQ(bounds.width, 30);
  EXPECT_EQ(bounds.height, 40);
}

// The clip's corners (10,20), (40,20), (40,60) and (10,60) turn into (-20,10), (-20,40), (-60,40)
// and (-60,10). Their extent runs from -60 to -20 in x and from 10 to 40 in y, so width and height
// change places. Mapping just the origin and keeping the size would fail here.
TEST(RecordDevice, TheBoundsOfARotatedClipHoldAllFourCorners) {
  // In record-only mode the target sees neither the transform nor the clip, so the bounds must
  // come from the recorder's own copy of the transform.
  Rig rig(true);
  Geometry::VTransform<double> quarterTurn;  // (x, y) -> (-y, x)
  quarterTurn.xx = 0;
  quarterTurn.xy = -1;
  quarterTurn.yx = 1;
  quarterTurn.yy = 0;
  rig.recorder->concatTransformMatrix(quarterTurn);
  rig.recorder->setClip({10, 20, 30, 40});
  const Geometry::VRect<double> bounds = rig.handOver()->getBounds();
  EXPECT_EQ(bounds.x, -60);
  EXPECT_EQ(bounds.y, 10);
  EXPECT_EQ(bounds.width, 40);
  EXPECT_EQ(bounds.height, 30);
}

// A batch is stored once per recording, however often it is drawn, and the draw commands refer to
// it by id. It holds just the items that were accepted.
TEST(RecordDevice, ABatchIsRecordedOnceWithTheItemsTheTargetAccepted) {
  Rig rig;
  IPtr<IFastLines> lines(rig.recorder->createFastLines(3));
  ASSERT_TRUE(lines);
  // The accepted lines run from (1,1) to (2,1), from (2,2) to (3,2) and from (3,3) to (4,3). The
  // third is the one looked up below by its x values 3 and 4.
  for (double i : {1.0, 2.0, 3.0}) EXPECT_EQ(lines->addLine({i, i}, {i + 1, i}), S_OK);
  // An item no device can draw is refused before the target's batch sees it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(lines->addLine({nan, 1}, {2, 2}), E_INVALIDARG);
  EXPECT_EQ(lines->addLine({1, 1}, {2, -std::numeric_limits<double>::infinity()}), E_INVALIDARG);
  // Drawing the same batch twice must give two commands that both name batch 0, with a single
  // entry in the document's list.
  rig.recorder->drawFastLines(lines.get());
  rig.recorder->drawFastLines(lines.get());
  IPtr<IFastRects> rects(rig.recorder->createFastRects(2));
  EXPECT_EQ(rects->addRect({1, 1, 2, 2}), S_OK);
  // A negative width is refused just like a value that is not finite.
  EXPECT_EQ(rects->addRect({1, 1, -2, 2}), E_INVALIDARG);
  EXPECT_EQ(rects->addRect({1, 1, 2, nan}), E_INVALIDARG);
  // Three lines and one rectangle were accepted, which makes four. The two refused lines and two
  // refused rectangles must not show up in the target's log.
  EXPECT_EQ(std::count_if(rig.target->log.begin(), rig.target->log.end(),
                          [](const std::string& entry) { return entry.rfind("batch.add", 0) == 0; }),
            4);
  rig.recorder->drawFastRects(rects.get(), 1);
  // The target asks the batch it is given for its own batch and gets it.
  EXPECT_TRUE(QueryPtr<IFastLinesIterator>(lines.get()));
  IPtr<IDrawDataPrivate> data = rig.handOver();
  Recorder::Document& doc = *data->getDocument();
  ASSERT_EQ(doc.fastLines->getCount(), 1u);
  const Recorder::FastLines& recorded = *doc.fastLines->getItems()[0];
  ASSERT_EQ(recorded.lines.size(), 3u);
  EXPECT_EQ(recorded.lines[2]->start.x, 3);
  EXPECT_EQ(recorded.lines[2]->end.x, 4);
  EXPECT_EQ(commandAt<Recorder::DrawFastLines>(doc, 1)->linesID, 0u);
  ASSERT_EQ(doc.fastRects->getCount(), 1u);
  EXPECT_EQ(doc.fastRects->getItems()[0]->rects.size(), 1u);
  EXPECT_EQ(rig.target->log[0], "createFastLines 3");
  EXPECT_EQ(rig.target->log[1], "batch.addLine 1,1 2,1");
}

// After a hand-over the recorder starts with empty lists and numbers resources from 0 again, while
// the size of the recording stays. The data handed over earlier must not change when recording
// continues.
TEST(RecordDevice, TheHandOverStartsAFreshDocument) {
  Rig rig;
  IPtr<IBitmap> a = makeBitmap(rig.factory.get(), 0xFF0000FFu);
  IPtr<IBitmap> b = makeBitmap(rig.factory.get(), 0xFF00FF00u);
  rig.recorder->drawBitmap(a.get(), {0, 0, 2, 2}, {0, 0}, 1);
  rig.recorder->setLineStyle(LineStyle());
  IPtr<IDrawDataPrivate> first = rig.handOver();
  rig.recorder->drawBitmap(b.get(), {0, 0, 2, 2}, {0, 0}, 1);
  rig.recorder->setLineStyle(LineStyle());
  IPtr<IDrawDataPrivate> second = rig.handOver();
  ASSERT_NE(first->getDocument().get(), second->getDocument().get());
  EXPECT_EQ(first->getItemCount(), 2u);
  EXPECT_EQ(first->getDocument()->lineStyles->getCount(), 1u);
  ASSERT_EQ(second->getItemCount(), 2u);
  EXPECT_EQ(second->getSize().width, 640);
  // Had the bitmap list been carried over, b would have received index 1 behind a.
  EXPECT_EQ(commandAt<Recorder::DrawBitmap>(*second->getDocument(), 0)->bitmapID, 0u);
  ASSERT_EQ(second->getBitmaps().size(), 1u);
  EXPECT_EQ(second->getBitmaps()[0].get(), b.get());
  EXPECT_EQ(second->getDocument()->lineStyles->getCount(), 1u);
  // A write after the hand-over holds only the later commands.
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  ASSERT_EQ(rig.recorder->writeRecording(stream.get(), rig.resources.get()), S_OK);
  // Writing leaves the stream positioned after the data, so it has to be rewound before loading.
  stream->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<Recorder::Document> loaded = Recorder::loadDocument(stream.get());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->commands->getCount(), 0u);
}

// getDrawData fills private parts of the draw data, so it has to recognise an object of its own
// and refuse one that merely answers the public interface. The context object is checked as well,
// both for null and for not being a resource factory.
TEST(RecordDevice, ForeignDrawDataIsRefused) {
  Rig rig;
  rig.recorder->drawLine({0, 0}, {1, 1});
  IPtr<HostDrawData> host(new HostDrawData());
  EXPECT_EQ(rig.recorder->getDrawData(host.get(), rig.resources.get()), E_INVALIDARG);
  IPtr<IDrawData> data(rig.factory->getDrawRecorderFactory()->createDrawData());
  IPtr<TestSupport::ObjectList> notAResourceFactory(new TestSupport::ObjectList());
  EXPECT_EQ(rig.recorder->getDrawData(data.get(), notAResourceFactory.get()), E_INVALIDARG);
  EXPECT_EQ(rig.recorder->getDrawData(data.get(), nullptr), E_INVALIDARG);
  // Nothing was handed over by the refused calls.
  EXPECT_EQ(rig.handOver()->getItemCount(), 1u);
}

// A resource that is null or cannot describe itself still takes an entry in the written file.
// Dropping it would shift the entries behind it, and commands refer to resources by index.
TEST(RecordDevice, UnrecordableResourcesKeepTheirPlaces) {
  Rig rig;
  IPtr<OpaquePath> opaque(new OpaquePath());
  IPtr<HostPath> described(new HostPath());
  IPtr<HostGradient> gradient(new HostGradient());
  // The paths receive the indexes 0 for the opaque one, 1 for null and 2 for the one that
  // describes itself.
  rig.recorder->drawPath(opaque.get(), 1, nullptr);
  rig.recorder->drawPath(nullptr, 1, nullptr);
  rig.recorder->drawPath(described.get(), 1, nullptr);
  rig.recorder->drawString(L"a", {}, nullptr, 0, 0);
  // The null path already has index 1, so this call adds no fourth path. The null gradient takes
  // gradient index 0, which leaves index 1 for the gradient in the next call.
  static_cast<RecordDevice*>(rig.recorder.get())->drawLinearGradient(nullptr, nullptr, {}, {}, 1, nullptr, 1);
  static_cast<RecordDevice*>(rig.recorder.get())->drawLinearGradient(described.get(), gradient.get(), {}, {}, 1,
                                                                      nullptr, 1);
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  ASSERT_EQ(rig.recorder->writeRecording(stream.get(), rig.resources.get()), S_OK);
  stream->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<Recorder::Document> doc = Recorder::loadDocument(stream.get());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->graphicsPaths->getCount(), 3u);
  for (uint32 i = 0; i < 3; ++i) EXPECT_EQ(doc->graphicsPaths->getItems()[i]->resID, i);
  EXPECT_TRUE(doc->graphicsPaths->getItems()[0]->figures.empty());
  // This is the figure HostPath reports. The line it sends before beginFigure belongs to no
  // figure, so three segments are expected and not four.
  const Recorder::GraphicsPath& path = *doc->graphicsPaths->getItems()[2];
  ASSERT_EQ(path.figures.size(), 1u);
  EXPECT_TRUE(path.figures[0]->filled);
  EXPECT_TRUE(path.figures[0]->closed);
  ASSERT_EQ(path.figures[0]->lines.size(), 3u);
  // Segment 1 is the quadratic curve. It uses two points, the first of which is stored as
  // control1, at (5,6).
  EXPECT_EQ(path.figures[0]->lines[1]->pointsUsed, 2u);
  EXPECT_EQ(path.figures[0]->lines[1]->control1.x, 5);
  EXPECT_EQ(path.figures[0]->lines[2]->control2.y, 2);
  ASSERT_EQ(doc->fonts->getCount(), 1u);
  EXPECT_EQ(doc->fonts->getItems()[0]->name, "");
  ASSERT_EQ(doc->gradients->getCount(), 2u);
  EXPECT_EQ(doc->gradients->getItems()[1]->resID, 1u);
  ASSERT_EQ(doc->gradients->getItems()[1]->colorStops.size(), 2u);
  EXPECT_EQ(doc->gradients->getItems()[1]->colorStops[1]->pos, 1);
  // Command 5 is the last one recorded: three paths, one text and the gradient without resources
  // come before it.
  EXPECT_EQ(commandAt<Recorder::DrawLinearGradient>(*doc, 5)->gradientID, 1u);
  EXPECT_EQ(commandAt<Recorder::DrawLinearGradient>(*doc, 5)->pathID, 2u);
}

// Writing does not consume the recording, so it may be repeated. If the lists of an earlier write
// were kept and extended, the second text would hold each resource twice and differ from the
// first.
TEST(RecordDevice, EveryWriteBuildsTheResourceListsAfresh) {
  Rig rig;
  IPtr<IBitmap> a = makeBitmap(rig.factory.get(), 0xFF0000FFu);
  rig.recorder->drawBitmap(a.get(), {0, 0, 2, 2}, {0, 0}, 1);
  rig.recorder->setLineStyle(LineStyle());
  std::string texts[2];
  for (std::string& text : texts) {
    IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
    ASSERT_EQ(rig.recorder->writeRecording(stream.get(), rig.resources.get()), S_OK);
    text = TestSupport::textOf(*stream);
  }
  EXPECT_EQ(texts[0], texts[1]);
  IPtr<Recorder::Document> doc = Recorder::loadDocument(TestSupport::streamOf(texts[1]).get());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->bitmaps->getCount(), 1u);
  EXPECT_EQ(doc->lineStyles->getCount(), 1u);
  // Eight base64 characters stand for six bytes, so the comparison covers the start of the encoded
  // image and no pixel data.
  EXPECT_EQ(doc->bitmaps->getItems()[0]->data.compare(0, 8, "iVBORw0K"), 0);  // PNG signature
}

// Takes one recording along two routes. The written file is loaded and its commands are compared
// with those handed over from memory, and then the file is played into a second fake target whose
// log is compared with the first one's.
TEST(RecordDevice, AWrittenRecordingReadsBackWithTheSameCommands) {
  Rig rig;
  IPtr<IBitmap> a = makeBitmap(rig.factory.get(), 0xFF0000FFu);
  IPtr<HostPath> path(new HostPath());
  Geometry::VTransform<double> scale;
  scale.xx = 2;
  rig.recorder->setPenColor(0x80FF0000u);
  rig.recorder->drawLine({1.5, 2}, {3, 4});
  rig.recorder->drawEllipse({1, 2, 3, 4}, 2);
  rig.recorder->drawPath(path.get(), 3, &scale);
  rig.recorder->drawString(L"Grüße", {0, 0, 50, 10}, nullptr, 0xFF000000u, 2);
  rig.recorder->drawBitmap(a.get(), {0, 0, 2, 2}, {7, 8}, 0.25);
  rig.recorder->clearRect({0, 0, 640, 480});
  rig.recorder->setDrawAntialiased(true);
  rig.recorder->setPenWidth(1.5);
  rig.recorder->setBrushColor(0x12345678u);
  rig.recorder->concatTransformMatrix(scale);
  rig.recorder->saveGlobalState();
  rig.recorder->setClip({1, 1, 5, 5});
  rig.recorder->restoreGlobalState();
  auto* device = static_cast<RecordDevice*>(rig.recorder.get());
  device->fillRectWithBitmap({1, 1, 2, 2}, a.get(), 0.5);
  device->setClippingMask(a.get(), {0, 0, 2, 2}, path.get(), true);
  device->drawRadialGradient(path.get(), nullptr, {1, 1}, 3, {2, 2}, 0.75, nullptr, 1);
  device->drawBitmapExt2(a.get(), 2, {0, 0, 1, 1}, {3, 3}, 1);
  const float mesh[6] = {0, 0, 1, 0, 0, 1};
  device->fillMesh(mesh, 6);
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  ASSERT_EQ(rig.recorder->writeRecording(stream.get(), rig.resources.get()), S_OK);
  stream->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<Recorder::Document> loaded = Recorder::loadDocument(stream.get());
  ASSERT_TRUE(loaded);
  // The hand-over has to come after the write, since it empties the recorder.
  IPtr<IDrawDataPrivate> data = rig.handOver();
  std::string why;
  EXPECT_TRUE(TestSupport::treesEqual(*loaded->commands, *data->getDocument()->commands, why)) << why;
  // The calls above add 19 commands, from SetPenColor at index 0 to the mesh at index 18. Index 19
  // is therefore the first one past the end, for which getItemText answers null below.
  EXPECT_EQ(loaded->commands->getCount(), 19u);
  EXPECT_EQ(loaded->size.width, 640);
  // Strings are stored as UTF-8, where each of the two non-ASCII letters takes two bytes. The
  // literal is split before the e because a hex escape takes in every hex digit that follows, and
  // e is one.
  EXPECT_EQ(commandAt<Recorder::DrawString>(*loaded, 4)->string, "Gr\xC3\xBC\xC3\x9F" "e");
  IPtr<IString> text(data->getItemText(0));
  ASSERT_TRUE(text);
  // Colours are printed as red, green, blue and alpha, although the value carries alpha first:
  // 0x80FF0000 has alpha 0x80, printed last as 128.
  EXPECT_STREQ(text->getNarrowText(), "SetPenColor [id=0, color=255,0,0,128]");
  EXPECT_EQ(data->getItemText(19), nullptr);

  // Loaded and played, the file makes the calls that were recorded, with the
  // same arguments.
  stream->seek(0, IBStream::kSeekSet, nullptr);
  // The pointer is borrowed from the factory and must not be released here.
  IDrawRecorderFactory* recorders = rig.factory->getDrawRecorderFactory();
  IPtr<IDrawData> replay(recorders->loadDrawData(stream.get(), rig.factory.get(), rig.resources.get()));
  ASSERT_TRUE(replay);
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  IPtr<FakeTargetDevice> replayed(new FakeTargetDevice());
  ASSERT_EQ(player->play(replayed.get(), replay.get(), 0xFFFFFFFFu, 0), S_OK);
  // The text was drawn without a font and the gradient without a gradient:
  // a command naming no resource is not played.
  Strings expected;
  for (const std::string& call : rig.target->log)
    if (call.rfind("drawString", 0) != 0 && call.rfind("drawRadialGradient", 0) != 0) expected.push_back(call);
  // Guards the filter itself: exactly two calls may be taken out. A filter that matched more would
  // weaken the comparison on the next line without any test failing.
  ASSERT_EQ(expected.size(), rig.target->log.size() - 2);
  EXPECT_EQ(replayed->log, expected);
  // The player and the loaded data go first, so that a count of 0 shows that playing left no
  // reference to the target behind. As in the rig, detach() then keeps the IPtr from releasing
  // again.
  player.reset();
  replay.reset();
  EXPECT_EQ(replayed->release(), 0u);
  replayed.detach();
}

// A value that is not finite is drawn by no device: the recording device
// answers as the devices do, records nothing and passes nothing on, so no
// recording it writes holds one. Finite values are recorded as given.
TEST(RecordDevice, ValuesNoDeviceCanDrawAreRefusedAndNotRecorded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Rig rig;
  IPtr<IBitmap> a = makeBitmap(rig.factory.get(), 0xFF0000FFu);
  IPtr<HostPath> path(new HostPath());
  auto* device = static_cast<RecordDevice*>(rig.recorder.get());
  // The NaN sits at dash index 1 and the dash count is 2, so it is in use and makes the style
  // invalid. Lengths beyond the count are not part of the style.
  LineStyle dashed;
  dashed.dashCount = 2;
  dashed.dashLengths[0] = 2;
  dashed.dashLengths[1] = nan;
  LineStyle mitred;
  mitred.miterLimit = inf;
  // An identity matrix except for its x offset. It is used both as the matrix of a path and as a
  // transform to concatenate, since the two arrive by different calls.
  const Geometry::VTransform<double> infinite{1, 0, 0, 1, -inf, 0};
  const float mesh[6] = {0, 0, 1, 0, 0, std::numeric_limits<float>::quiet_NaN()};
  // Each call has a value that is not finite somewhere among its arguments: a coordinate, an
  // extent, a factor, a matrix, a line style or a mesh. NaN and both infinities occur, so a check
  // against just one of them would not pass.
  const std::pair<const char*, std::function<ResultCode()>> calls[] = {
      {"drawLine", [&] { return device->drawLine({0, 0}, {nan, 1}); }},
      {"drawRect", [&] { return device->drawRect({0, 0, inf, 1}, 3); }},
      {"drawEllipse", [&] { return device->drawEllipse({-inf, 0, 1, 1}, 3); }},
      {"drawPath", [&] { return device->drawPath(path.get(), 3, &infinite); }},
      {"drawString", [&] { return device->drawString(L"x", {0, nan, 5, 5}, nullptr, 0xFF000000u, 0); }},
      {"drawBitmap", [&] { return device->drawBitmap(a.get(), {0, 0, 2, 2}, {1, 1}, nan); }},
      {"drawBitmapStretched", [&] { return device->drawBitmapStretched(a.get(), {0, 0, 2, inf}, 1); }},
      {"clearRect", [&] { return device->clearRect({nan, 0, 1, 1}); }},
      {"setPenWidth", [&] { return device->setPenWidth(nan); }},
      {"setLineStyle dash", [&] { return device->setLineStyle(dashed); }},
      {"setLineStyle miter", [&] { return device->setLineStyle(mitred); }},
      {"concatTransformMatrix", [&] { return device->concatTransformMatrix(infinite); }},
      {"setClip", [&] { return device->setClip({0, 0, nan, nan}); }},
      {"fillRectWithBitmap", [&] { return device->fillRectWithBitmap({0, 0, 1, 1}, a.get(), inf); }},
      {"setClippingMask", [&] { return device->setClippingMask(a.get(), {0, 0, inf, 1}, nullptr, false); }},
      {"drawLinearGradient",
       [&] { return device->drawLinearGradient(path.get(), nullptr, {0, 0}, {nan, 0}, 1, nullptr, 1); }},
      {"drawRadialGradient",
       [&] { return device->drawRadialGradient(path.get(), nullptr, {0, 0}, inf, {0, 0}, 1, nullptr, 1); }},
      {"drawBitmapExt2", [&] { return device->drawBitmapExt2(a.get(), nan, {0, 0, 1, 1}, {0, 0}, 1); }},
      {"fillMesh", [&] { return device->fillMesh(mesh, 6); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), E_INVALIDARG) << name;
  // Reading front() of an empty log would be undefined, but the message is evaluated only when the
  // expectation fails, and then the log has an entry.
  EXPECT_TRUE(rig.target->log.empty()) << rig.target->log.front();
  // The state setters kept nothing: a finite line is the only command, with
  // the pen and transform of a new recording.
  EXPECT_EQ(device->drawLine({0, 0}, {1e20, 5}), S_OK);
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  ASSERT_EQ(rig.recorder->writeRecording(stream.get(), rig.resources.get()), S_OK);
  std::string xml = TestSupport::textOf(*stream);
  // Lower case lets one search find any spelling of NaN or Inf, and it is why the expected element
  // below is spelled in lower case. The cast is needed because tolower is undefined for negative
  // char values, which the bytes of non-ASCII text can be.
  for (char& c : xml) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(xml.find("nan"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("inf"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<drawline end=\"100000000000000000000,5\""), std::string::npos) << xml;
  stream->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<Recorder::Document> loaded = Recorder::loadDocument(stream.get());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->commands->getCount(), 1u);
}

TEST(RecordDevice, WritingWithoutAPngCodecWritesNothing) {
  // The context's lists keep only a codec whose extension merely starts
  // with "png", so the back end's own codecs are never seen.
  class Codec : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapCodec>> {
   public:
    // The pointer is kept without copying the text. The tests pass string literals, which live for
    // the whole program.
    explicit Codec(const char16* extension) : extension(extension) {}
    const char16* getName() override { return L"fake"; }
    int32 getExtensionCount() override { return 1; }
    const char16* getExtension(int32) override { return extension; }
    void* reservedSlot6() override { return nullptr; }
    bool isDecoder() override { return false; }
    bool isEncoder() override { return true; }
    // These codecs are there to be found by extension and cannot encode anything.
    IBitmapEncoder* createEncoder() override { return nullptr; }
    const char16* extension;
  };
  class ClosedList : public TestSupport::ObjectList {
   public:
    // Reports success while dropping the object, so whoever fills the list believes the codec was
    // added.
    ResultCode add(FUnknown*) override { return S_OK; }
  };
  class Context
      : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IResourceFactory>> {
   public:
    explicit Context(std::vector<const char16*> extensions) : extensions(std::move(extensions)) {}
    // Answers a new list whatever class is asked for, and the caller takes over its reference.
    ResultCode createInstance(const uint8*, void** out) override {
      auto* list = new ClosedList();
      // The qualified call goes past the override in ClosedList, which would drop the codec. The
      // temporary IPtr gives up its reference afterwards, so the codec lives on through the one
      // held by the list.
      for (const char16* e : extensions) list->ObjectList::add(IPtr<Codec>(new Codec(e)).get());
      *out = static_cast<IObjectList*>(list);
      return S_OK;
    }
    std::vector<const char16*> extensions;
  };
  Rig rig;
  rig.recorder->drawLine({0, 0}, {1, 1});
  IPtr<Context> none(new Context({L"pngx", L"jpg"}));
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  // The codec is looked up before anything is written, so the stream is still empty when the call
  // is refused.
  EXPECT_EQ(rig.recorder->writeRecording(stream.get(), none.get()), E_INVALIDARG);
  EXPECT_EQ(stream->size(), 0u);
  // An upper-case extension is found.
  IPtr<Context> upper(new Context({L"pngx", L"PNG"}));
  // The extension must match as a whole but in any case of letters: the search skips pngx and
  // accepts PNG.
  IPtr<IBitmapCodec> found = RecordDevice::findPngCodec(upper.get(), rig.factory->getBitmapFactory());
  ASSERT_TRUE(found);
  EXPECT_STREQ(found->getExtension(0), L"PNG");
  EXPECT_FALSE(RecordDevice::findPngCodec(none.get(), rig.factory->getBitmapFactory()));
}

// The normal resource factory is used here, so a PNG codec is available and the save gets as far
// as the stream. The result is then E_FAIL and not the E_INVALIDARG of a missing codec.
TEST(RecordDevice, AFailedSaveAnswersFail) {
  Rig rig;
  rig.recorder->drawLine({0, 0}, {1, 1});
  IPtr<FullStream> full(new FullStream());
  EXPECT_EQ(rig.recorder->writeRecording(full.get(), rig.resources.get()), E_FAIL);
}

TEST(RecordDevice, WritingNeedsAFactoryWithBitmaps) {
  // The recorder's own factory comes from a real back end; the factory it
  // records for makes no bitmaps, so there is no PNG codec to save with.
  IPtr<IFactory2> real(makeFactory("GDI+"));
  ASSERT_TRUE(real);
  IPtr<TestSupport::FactoryWithoutBitmaps> owner(new TestSupport::FactoryWithoutBitmaps);
  IPtr<FakeTargetDevice> target(new FakeTargetDevice());
  IPtr<TestSupport::ResourceFactory> resources(new TestSupport::ResourceFactory());
  // The factory passed as an argument is the one the recorder uses to look for bitmaps when it
  // writes, and not the one whose recorder factory created it. Passing owner here and real further
  // down is the difference under test.
  IPtr<IDrawRecorder> recorder(real->getDrawRecorderFactory()->createRecorder(target.get(), owner.get(), nullptr, false));
  ASSERT_TRUE(recorder);
  recorder->drawLine({0, 0}, {1, 1});
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
  EXPECT_EQ(recorder->writeRecording(stream.get(), resources.get()), E_INVALIDARG);
  EXPECT_EQ(recorder->writeRecording(nullptr, resources.get()), E_INVALIDARG);
  EXPECT_EQ(stream->size(), 0u);
  // With the real factory the same recording is written.
  IPtr<IDrawRecorder> writable(real->getDrawRecorderFactory()->createRecorder(target.get(), real.get(), nullptr, false));
  ASSERT_TRUE(writable);
  writable->drawLine({0, 0}, {1, 1});
  // The refused calls left the stream empty, so it can be used again without rewinding.
  EXPECT_EQ(writable->writeRecording(stream.get(), resources.get()), S_OK);
  EXPECT_GT(stream->size(), 0u);
  // Both recorders, the target and the substitute factory have to be released before the count of
  // the real factory can reach 0.
  recorder.reset();
  writable.reset();
  target.reset();
  owner.reset();
  EXPECT_EQ(real->release(), 0u);
  real.detach();
}

// Three input bytes become four characters. One byte is padded with two equals signs, two bytes
// with one, and empty input gives an empty string.
TEST(Base64, EncodesTheStandardVectors) {
  const auto encode = [](const char* text) {
    return base64Encode(reinterpret_cast<const uint8*>(text), std::strlen(text));
  };
  EXPECT_EQ(encode("abc"), "YWJj");
  EXPECT_EQ(encode("a"), "YQ==");
  EXPECT_EQ(encode("ab"), "YWI=");
  EXPECT_EQ(encode(""), "");
  // The 24 bits split into the 6-bit values 62, 63, 62 and 63, which are the last two characters
  // of the alphabet. This fixes plus and slash as those characters and not the minus and
  // underscore of the URL variant.
  const uint8 high[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64Encode(high, 3), "+/+/");
}

// Repeats the check for four back ends, so that none of them goes without a working recorder
// factory.
TEST(DrawRecorderFactory, EveryFactoryKeepsOneThatMakesRecorders) {
  for (const char* name : {"DComp", "D2D", "GDI", "GDI+"}) {
    IFactory2* factory = makeFactory(name);
    ASSERT_NE(factory, nullptr) << name;
    IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
    ASSERT_NE(recorders, nullptr) << name;
    // The same pointer must come back on a second call. The factory owns it, and the test never
    // releases it.
    EXPECT_EQ(recorders, factory->getDrawRecorderFactory()) << name;
    EXPECT_TRUE(QueryPtr<IDrawRecorderFactory>(recorders)) << name;
    IPtr<FakeTargetDevice> target(new FakeTargetDevice());
    IPtr<IDrawRecorder> recorder(recorders->createRecorder(target.get(), factory, nullptr, false));
    ASSERT_TRUE(recorder) << name;
    EXPECT_EQ(recorder->drawLine({0, 0}, {1, 1}), S_OK);
    IPtr<IDrawData> data(recorders->createDrawData());
    ASSERT_TRUE(data) << name;
    EXPECT_EQ(data->getItemCount(), 0u);
    // Index 0 is already out of range in new draw data, and asking for it must answer false.
    EXPECT_FALSE(data->hasItem(0));
    // The recorder holds the target and may hold the factory, so it has to go before their counts
    // are checked.
    recorder.reset();
    data.reset();
    EXPECT_EQ(target->release(), 0u);
    target.detach();
    EXPECT_EQ(factory->release(), 0u) << name;
  }
}
