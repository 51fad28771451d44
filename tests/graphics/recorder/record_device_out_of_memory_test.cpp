// Every recording slot with each of its allocations failing in turn: the
// call either answers S_OK with its command whole in the saved recording,
// or answers E_OUTOFMEMORY with the saved recording as it was before the
// call; nothing leaks either way.
#include "foundation/memorystream.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/support/allocation_failure_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::FakeTargetDevice;

namespace {

// A path whose geometry can be had only through iterate: there is no accessor to edit it, no
// bounds and no clone. The slots that take it must still answer S_OK when memory is there, so
// recording cannot depend on those three.
class HostPath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                     Directly<IGraphicsPath, IGraphicsPathIterator>> {
 public:
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Geometry::VRect<double>&) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
  // The sink's own answers are dropped and S_OK comes back regardless, so a sink that runs out of
  // memory halfway has to remember the failure itself; the caller cannot learn of it from this
  // result.
  ResultCode iterate(IGraphicsPathAccessor* sink) override {
    sink->beginFigure({1, 2}, true);
    sink->addLine({3, 4});
    sink->addBezier({5, 6}, {7, 8}, {9, 10});
    sink->closeFigure(true);
    return S_OK;
  }
};

// The gradient counterpart of the path above: its two stops, at 0 and 1, are handed out by
// iteration alone, and here too the sink's results are not passed on.
class HostGradient
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGradient, IGradientIterator>> {
 public:
  ResultCode iterate(IGradientAccessor* sink) override {
    sink->addColorStop(0xFF112233u, 0);
    sink->addColorStop(0x80445566u, 1);
    return S_OK;
  }
};

// One recording call under test; the name labels failures, and the call hands back the recorder's
// own result code so that the test can tell success from lack of memory.
struct Slot {
  const char* name;
  std::function<ResultCode(IDrawRecorder*)> call;
};

// Holds the resources that the slots draw with, made once per test while memory is there, so that
// a failing run meets only the allocations of the recording call itself.
class RecordingSlotsOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = IPtr<IFactory2>(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "GDI+")));
    ASSERT_TRUE(factory);
    recorders = factory->getDrawRecorderFactory();
    ASSERT_NE(nullptr, recorders);
    bitmap = IPtr<IBitmap>(factory->getBitmapFactory()->createBitmap({2, 2}));
    ASSERT_TRUE(bitmap);
    {
      // The accessor lives in its own block, so the pixel lock is given up before a recorder sees
      // the bitmap.
      IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(kLockWrite));
      ASSERT_TRUE(access);
      const uint32 pixel = 0xFF2040FFu;
      for (uint32 y = 0; y < 2; ++y)
        for (uint32 x = 0; x < 2; ++x) std::memcpy(access->getRow(y) + x * 4, &pixel, 4);
    }
    // The line and rectangle batches come from this recorder but are drawn on others, so the slots
    // also cover batches that the recording device did not make itself.
    batchMaker = fresh();
    ASSERT_TRUE(batchMaker);
    lines = IPtr<IFastLines>(batchMaker->createFastLines(2));
    rects = IPtr<IFastRects>(batchMaker->createFastRects(2));
    ASSERT_TRUE(lines && rects);
    ASSERT_EQ(0, lines->addLine({1, 2}, {3, 4}));
    ASSERT_EQ(0, rects->addRect({5, 6, 7, 8}));
  }

  // Target, factory, size and flag are the same each time, so two recordings differ only by the
  // calls made on them and their saved texts can be compared.
  IPtr<IDrawRecorder> fresh() {
    return IPtr<IDrawRecorder>(recorders->createRecorder(target.get(), factory.get(), &size, true));
  }

  // Needs memory of its own for the stream and the text, so it belongs outside the call whose
  // allocations fail.
  std::string saved(IDrawRecorder* recorder) {
    IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>());
    EXPECT_EQ(S_OK, recorder->writeRecording(stream.get(), resources.get()));
    return TestSupport::textOf(*stream);
  }

  // The calls capture plain pointers to resources the fixture owns, so the table must not outlive
  // the fixture. The transform, mesh and text are static, which lets the lambdas use them
  // uncaptured after this function has returned.
  std::vector<Slot> slots() {
    static const Geometry::VTransform<double> scale{2, 0, 0, 3, 4, 5};
    static const float mesh[6] = {0, 0, 8, 0, 0, 8};
    // Longer than a string keeps without the heap.
    static const char16* const text = L"a text of some length to record";
    // A local, unlike the statics above, so the setLineStyle slot captures a copy of it.
    LineStyle style{};
    style.cap = LineStyle::kCapRound;
    style.dashCount = 2;
    style.dashLengths[0] = 3;
    style.dashLengths[1] = 1;
    IBitmap* b = bitmap.get();
    IGraphicsPath* p = path.get();
    IGradient* g = gradient.get();
    IFastLines* l = lines.get();
    IFastRects* q = rects.get();
    return {
        {"drawLine", [](IDrawRecorder* r) { return r->drawLine({1, 2}, {3, 4}); }},
        {"drawRect", [](IDrawRecorder* r) { return r->drawRect({1, 2, 3, 4}, kDrawFrame); }},
        {"drawEllipse", [](IDrawRecorder* r) { return r->drawEllipse({1, 2, 3, 4}, kDrawFill); }},
        {"drawPath", [p](IDrawRecorder* r) { return r->drawPath(p, kDrawFill, &scale); }},
        {"drawString", [](IDrawRecorder* r) { return r->drawString(text, {1, 2, 30, 40}, nullptr, 0xFF010203u, 1); }},
        {"drawBitmap", [b](IDrawRecorder* r) { return r->drawBitmap(b, {0, 0, 2, 2}, {7, 8}, 0.5); }},
        {"drawBitmapStretched", [b](IDrawRecorder* r) { return r->drawBitmapStretched(b, {1, 2, 3, 4}, 0.25); }},
        {"clearRect", [](IDrawRecorder* r) { return r->clearRect({0, 0, 6, 6}); }},
        {"setDrawAntialiased", [](IDrawRecorder* r) { return r->setDrawAntialiased(true); }},
        {"setPenColor", [](IDrawRecorder* r) { return r->setPenColor(0x80FF0000u); }},
        {"setPenWidth", [](IDrawRecorder* r) { return r->setPenWidth(1.5); }},
        {"setLineStyle", [style](IDrawRecorder* r) { return r->setLineStyle(style); }},
        {"setBrushColor", [](IDrawRecorder* r) { return r->setBrushColor(0x12345678u); }},
        {"concatTransformMatrix", [](IDrawRecorder* r) { return r->concatTransformMatrix(scale); }},
        {"setClip", [](IDrawRecorder* r) { return r->setClip({1, 1, 5, 5}); }},
        {"saveGlobalState", [](IDrawRecorder* r) { return r->saveGlobalState(); }},
        {"restoreGlobalState", [](IDrawRecorder* r) { return r->restoreGlobalState(); }},
        {"drawFastLines", [l](IDrawRecorder* r) { return r->drawFastLines(l); }},
        {"drawFastRects", [q](IDrawRecorder* r) { return r->drawFastRects(q, kDrawFill); }},
        {"fillRectWithBitmap",
         [b](IDrawRecorder* r) { return QueryPtr<IDrawDeviceExt1>(r)->fillRectWithBitmap({1, 2, 3, 4}, b, 0.5); }},
        {"setClippingMask",
         [b, p](IDrawRecorder* r) { return QueryPtr<IDrawDeviceExt1>(r)->setClippingMask(b, {0, 0, 9, 9}, p, true); }},
        {"drawLinearGradient",
         [p, g](IDrawRecorder* r) {
           return QueryPtr<IDrawDeviceGradient>(r)->drawLinearGradient(p, g, {0, 0}, {9, 9}, 0.5, &scale, kDrawFill);
         }},
        {"drawRadialGradient",
         [p, g](IDrawRecorder* r) {
           return QueryPtr<IDrawDeviceGradient>(r)->drawRadialGradient(p, g, {4, 4}, 3, {5, 5}, 1, nullptr, kDrawFill);
         }},
        {"drawBitmapExt2",
         [b](IDrawRecorder* r) {
           return QueryPtr<IDrawDeviceExt2>(r)->drawBitmapExt2(b, 2, {0, 0, 2, 2}, {3, 4}, 0.75);
         }},
        {"fillMesh", [](IDrawRecorder* r) { return QueryPtr<IDrawDeviceMesh>(r)->fillMesh(mesh, 6); }},
    };
  }

  IPtr<FakeTargetDevice> target{new FakeTargetDevice()};
  IPtr<TestSupport::ResourceFactory> resources{new TestSupport::ResourceFactory()};
  IPtr<IFactory2> factory;
  // Borrowed from the factory and not released here; it is usable only while the factory member is
  // held.
  IDrawRecorderFactory* recorders = nullptr;
  const Geometry::VSize<double> size{64, 48};
  IPtr<IBitmap> bitmap;
  IPtr<HostPath> path{new HostPath()};
  IPtr<HostGradient> gradient{new HostGradient()};
  // Declared before the two batches: members are destroyed in reverse order, so the batches let go
  // of their references before this recorder does.
  IPtr<IDrawRecorder> batchMaker;
  IPtr<IFastLines> lines;
  IPtr<IFastRects> rects;
};

TEST_F(RecordingSlotsOutOfMemory, EachSlotRecordsItsCommandWholeOrLeavesTheRecordingAsItWas) {
  const std::vector<Slot> table = slots();
  // With memory there: the recording before any call, and after each slot's
  // call. This also makes what the factory keeps once made.
  std::string before;
  {
    IPtr<IDrawRecorder> recorder = fresh();
    ASSERT_TRUE(recorder);
    before = saved(recorder.get());
  }
  // Entry i belongs to slot i of the table. Each slot gets a new recorder, so a text holds that
  // one command and nothing from its neighbours.
  std::vector<std::string> whole;
  for (const Slot& slot : table) {
    IPtr<IDrawRecorder> recorder = fresh();
    ASSERT_TRUE(recorder);
    ASSERT_EQ(S_OK, slot.call(recorder.get())) << slot.name;
    whole.push_back(saved(recorder.get()));
    // A command that left no trace in the saved text would make the two outcomes below
    // indistinguishable.
    ASSERT_NE(before, whole.back()) << slot.name;
  }

  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    // Counted before the recorder exists, because the check below counts again once the recorder
    // is gone.
    const int64 heldBefore = TestSupport::liveHeapBlocks();
    IPtr<IDrawRecorder> recorder = fresh();
    ASSERT_TRUE(recorder);
    // Carries the result from the failing call to the check that follows it.
    ResultCode answered = S_OK;
    const int failingRuns = TestSupport::runWithEachAllocationFailingThen(
        [&] {
          answered = table[i].call(recorder.get());
          // A call may get over a failed allocation and still answer S_OK; it is then held to the
          // full text, not excused.
          return answered == S_OK;
        },
        [&] {
          {
            // The inner block frees this string before the heap is counted; still alive, its
            // buffer would show up as a leaked block.
            const std::string after = saved(recorder.get());
            if (answered == S_OK) {
              EXPECT_EQ(whole[i], after);
            } else {
              EXPECT_EQ(E_OUTOFMEMORY, answered);
              EXPECT_EQ(before, after);
            }
          }
          // The order matters: release, count, then make the next recorder. Each run needs an
          // untouched one, since a command or storage left from the last run would change both the
          // text and the allocations made.
          recorder.reset();
          EXPECT_EQ(heldBefore, TestSupport::liveHeapBlocks()) << "blocks left after the recorder went";
          recorder = fresh();
          ASSERT_TRUE(recorder);
        });
    // Without a single failing run the slot would have passed without its out-of-memory path being
    // tried.
    EXPECT_GT(failingRuns, 0);
  }
}

}  // namespace
