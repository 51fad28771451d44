// What a host sees when memory runs out while it records, hands the
// recording over and replays it: a failure code or null, never an exception.
#include "foundation/memorystream.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/recorder.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/support/allocation_failure_runs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::FakeTargetDevice;
using Malvor::TestSupport::runWithEachAllocationFailing;

namespace {

class RecorderOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = IPtr<IFactory2>(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "GDI+")));
    ASSERT_TRUE(factory);
    recorders = factory->getDrawRecorderFactory();
    ASSERT_NE(nullptr, recorders);
  }

  // Records a few calls of every kind of resource-free command.
  static bool record(IDrawRecorder* recorder) {
    return recorder->setPenColor(0xff102030) == S_OK && recorder->drawRect({1, 2, 3, 4}, kDrawFrame) == S_OK &&
           recorder->saveGlobalState() == S_OK && recorder->setClip({0, 0, 10, 10}) == S_OK &&
           recorder->drawLine({0, 0}, {5, 5}) == S_OK && recorder->restoreGlobalState() == S_OK;
  }

  IPtr<FakeTargetDevice> target{new FakeTargetDevice()};
  IPtr<TestSupport::ResourceFactory> resources{new TestSupport::ResourceFactory()};
  IPtr<IFactory2> factory;
  IDrawRecorderFactory* recorders = nullptr;
  const Geometry::VSize<double> size{64, 48};
};

TEST_F(RecorderOutOfMemory, RecordingHandingOverAndReplayingAnswerAFailure) {
  EXPECT_GT(runWithEachAllocationFailing([&] {
              IPtr<IDrawRecorder> recorder(recorders->createRecorder(target.get(), factory.get(), &size, true));
              if (!recorder || !record(recorder.get())) return false;
              IPtr<IDrawData> data(recorders->createDrawData());
              if (!data || recorder->getDrawData(data.get(), resources.get()) != S_OK) return false;
              IPtr<IDrawPlayer> player(recorders->createPlayer());
              return player && player->play(target.get(), data.get(), 0, 0) == S_OK;
            }),
            0);
}

TEST_F(RecorderOutOfMemory, WritingAndLoadingAnswerAFailure) {
  IPtr<IDrawRecorder> recorder(recorders->createRecorder(target.get(), factory.get(), &size, true));
  ASSERT_TRUE(recorder && record(recorder.get()));
  auto writeAndLoad = [&] {
    IPtr<Core::MemoryStreamBase<>> stream(new (std::nothrow) Core::MemoryStreamBase<>());
    if (!stream || recorder->writeRecording(stream.get(), resources.get()) != S_OK) return false;
    if (stream->seek(0, IBStream::kSeekSet, nullptr) != S_OK) return false;
    IPtr<IDrawData> loaded(recorders->loadDrawData(stream.get(), factory.get(), resources.get()));
    return loaded && loaded->getItemCount() > 0;
  };
  // The factory's members are made once and kept, also when made null: the
  // first write makes them with memory there.
  const int64 before = TestSupport::allocationsMade();
  ASSERT_TRUE(writeAndLoad());
  // A sample of some two hundred failing points keeps the run short.
  const int step = int(std::max<int64>(1, (TestSupport::allocationsMade() - before) / 200));
  EXPECT_GT(runWithEachAllocationFailing(writeAndLoad, step), 0);
}

}  // namespace
