// Where recorded commands live: many to a heap block, each block freed with
// the last of its commands, so that a recording costs few allocations and a
// released document gives back everything while a kept one keeps it.
#include "graphics/recorder/domain.h"
#include "graphics/recorder/model_context.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/support/allocation_failure_runs.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::Recorder;
using namespace Malvor::TestSupport;

namespace {

// count calls of a mix of small and large commands; call i draws from
// (i, i + 1), so that each line can be told apart.
void record(ModelContext& context, int count) {
  for (int i = 0; i < count; ++i) {
    switch (i % 4) {
      case 0: context.addDrawLine({double(i), double(i) + 1}, {2, 3}); break;
      case 1: context.addSetPenColor(ColorARGB(0xFF000000u | uint32(i))); break;
      case 2: context.addSaveGlobalState(); break;
      default: {
        const Geometry::VTransform<double> matrix{1, 0, 0, 1, double(i), 0};
        context.addDrawPath(uint64(i), kDrawFill, &matrix);
        break;
      }
    }
  }
}

// Whether every command of document is the one record made at its place.
bool holdsWhatWasRecorded(const Document& document, int count) {
  if (int(document.commands->getCount()) != count) return false;
  for (int i = 0; i < count; ++i) {
    const Command* command = document.commands->items[uint32(i)].get();
    if (!command || command->getParent() != document.commands.get()) return false;
    switch (i % 4) {
      case 0: {
        auto* line = dynamic_cast<const DrawLine*>(command);
        if (!line || line->start.x != i || line->start.y != i + 1) return false;
        break;
      }
      case 1: {
        auto* color = dynamic_cast<const SetPenColor*>(command);
        if (!color || color->color.argb != (0xFF000000u | uint32(i))) return false;
        break;
      }
      case 2:
        if (!dynamic_cast<const SaveGlobalState*>(command)) return false;
        break;
      default: {
        auto* path = dynamic_cast<const DrawPath*>(command);
        if (!path || path->path != uint64(i) || !path->useMatrix || path->matrix.dx != i) return false;
        break;
      }
    }
  }
  return true;
}

// Records once, so that what the process keeps for recording is made before
// a test counts blocks.
void warmUp() {
  ModelContext context = ModelContext::create();
  record(context, 8);
}

}  // namespace

TEST(CommandBlocks, ARecordingTakesFarFewerHeapBlocksThanCommands) {
  warmUp();
  ModelContext context = ModelContext::create();
  ASSERT_TRUE(context.document());
  const int64 before = allocationsMade();
  record(context, 4000);
  const int64 made = allocationsMade() - before;
  EXPECT_TRUE(holdsWhatWasRecorded(*context.document(), 4000));
  EXPECT_LT(made, 4000 / 20) << made << " allocations for 4000 commands";
}

TEST(CommandBlocks, AReleasedRecordingGivesEveryBlockBack) {
  warmUp();
  const int64 before = liveHeapBlocks();
  {
    ModelContext context = ModelContext::create();
    record(context, 5000);
    EXPECT_GT(liveHeapBlocks(), before + 5);
  }
  EXPECT_EQ(liveHeapBlocks(), before);
}

TEST(CommandBlocks, AKeptDocumentKeepsItsBlocksAfterItsRecorderIsGone) {
  warmUp();
  const int64 before = liveHeapBlocks();
  IPtr<Document> kept;
  {
    ModelContext context = ModelContext::create();
    record(context, 3000);
    kept = context.takeDocument();
  }
  // The document and its lists alone are nine blocks.
  EXPECT_GT(liveHeapBlocks(), before + 9);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(holdsWhatWasRecorded(*kept, 3000));
  kept.reset();
  EXPECT_EQ(liveHeapBlocks(), before);
}

TEST(CommandBlocks, ACommandTakenOutOutlivesItsDocumentAndRecorder) {
  warmUp();
  const int64 before = liveHeapBlocks();
  IPtr<Command> taken;
  {
    ModelContext context = ModelContext::create();
    record(context, 3000);
    taken = context.document()->commands->removeAt(1236);
    EXPECT_EQ(context.document()->commands->getCount(), 2999u);
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->getParent(), nullptr);
  auto* line = dynamic_cast<DrawLine*>(taken.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->start.x, 1236);
  EXPECT_EQ(describeObject(*line), "DrawLine [id=0, start=1236,1237, end=2,3]");
  EXPECT_GT(liveHeapBlocks(), before);
  taken.reset();
  EXPECT_EQ(liveHeapBlocks(), before);
}

TEST(CommandBlocks, CommandsOfTheirOwnAndRecordedOnesGoTogether) {
  warmUp();
  const int64 before = liveHeapBlocks();
  {
    ModelContext context = ModelContext::create();
    record(context, 100);
    IPtr<DrawLine> alone(static_cast<DrawLine*>(Domain::get().createByName("DrawLine")));
    ASSERT_TRUE(alone);
    alone->start = {7, 8};
    context.document()->commands->insert(50, IPtr<Command>(alone));
    EXPECT_EQ(context.document()->commands->getCount(), 101u);
    EXPECT_EQ(context.document()->commands->items[50].get(), alone.get());
  }
  EXPECT_EQ(liveHeapBlocks(), before);
}

TEST(CommandBlocks, ADocumentReleasedOnAnotherThreadWhileRecordingGoesOn) {
  warmUp();
  const int64 before = liveHeapBlocks();
  {
    ModelContext context = ModelContext::create();
    for (int round = 0; round < 20; ++round) {
      // The last block of each round is shared by the document going away
      // on the other thread and the commands recorded here meanwhile.
      record(context, 150);
      IPtr<Document> first = context.takeDocument();
      std::thread releasing([document = std::move(first)]() mutable { document.reset(); });
      record(context, 150);
      releasing.join();
      EXPECT_TRUE(holdsWhatWasRecorded(*context.document(), 150));
      IPtr<Document> second = context.takeDocument();
    }
  }
  EXPECT_EQ(liveHeapBlocks(), before);
}

TEST(CommandBlocks, WhenABlockCannotBeHadNothingIsLostOrLeaked) {
  warmUp();
  const int64 before = liveHeapBlocks();
  EXPECT_GT(runWithEachAllocationFailing([&] {
              bool complete = false;
              // The context may throw where a standard container cannot
              // grow; the recording device turns that into its result.
              try {
                ModelContext context = ModelContext::create();
                if (context.document() && context.document()->commands) {
                  record(context, 1200);
                  // A command whose place could not be had is missing; every
                  // one stored is whole and in its list.
                  const CommandList& commands = *context.document()->commands;
                  uint32 stored = 0;
                  for (uint32 i = 0; i < commands.getCount(); ++i)
                    if (commands.items[i] && commands.items[i]->getParent() == &commands) ++stored;
                  EXPECT_EQ(stored, commands.getCount());
                  complete = holdsWhatWasRecorded(*context.document(), 1200);
                }
              } catch (const std::bad_alloc&) {
              }
              EXPECT_EQ(liveHeapBlocks(), before);
              return complete;
            }),
            0);
}
