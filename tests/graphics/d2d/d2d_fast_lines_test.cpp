/*
 * Tests batches of line segments, first alone and then through a drawing device. A batch is filled
 * with addLine and read back by handing iterate a sink, which receives the segments one by one.
 * The device tests check that drawFastLines turns them into DrawLine calls with the current pen.
 */
#include "graphics/d2d/d2d_fast_lines.h"

#include "graphics/interfaces/drawdevice.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/graphics/d2d/recording_render_target.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::D2DDrawDeviceTest;

namespace {

// Keeps the coordinates as doubles, so any rounding done by the batch stays visible to an exact
// comparison.
class RecordingSegments
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastLinesAccessor>> {
 public:
  void addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override {
    segments.push_back({start.x, start.y, end.x, end.y});
  }
  std::vector<std::vector<double>> segments;
};

}  // namespace

TEST(D2DFastLinesTest, IterateGivesTheSegmentsInInsertionOrderAsFloats) {
  // The count given at creation is no limit: a batch made with 0 still takes two lines.
  IPtr<D2DFastLines> lines(new D2DFastLines(0));
  EXPECT_EQ(S_OK, lines->addLine({1, 2}, {3, 4}));
  EXPECT_EQ(S_OK, lines->addLine({0.1, -5}, {1e6, 7.5}));
  IPtr<RecordingSegments> sink(new RecordingSegments);
  EXPECT_EQ(S_OK, lines->iterate(sink.get()));
  // 0.1 has no exact float, so it comes back as double(0.1f). The other values are exact in both
  // types.
  const std::vector<std::vector<double>> expected = {{1, 2, 3, 4}, {double(0.1f), -5, 1e6, 7.5}};
  EXPECT_EQ(expected, sink->segments);
}

TEST(D2DFastLinesTest, AnEmptyBatchIteratesNothingAndANullSinkIsRefused) {
  IPtr<D2DFastLines> lines(new D2DFastLines(16));
  IPtr<RecordingSegments> sink(new RecordingSegments);
  EXPECT_EQ(S_OK, lines->iterate(sink.get()));
  EXPECT_TRUE(sink->segments.empty());
  EXPECT_EQ(E_INVALIDARG, lines->iterate(nullptr));
}

class D2DFastLinesDrawTest : public D2DDrawDeviceTest {};

TEST_F(D2DFastLinesDrawTest, ADeviceBatchDrawsOneLinePerSegmentWithThePen) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<IFastLines> empty(device->createFastLines(0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(S_OK, device->drawFastLines(empty.get()));
  EXPECT_EQ(0, recorded()->count("DrawLine"));

  // Even the largest count must give a usable batch, although just two segments follow.
  IPtr<IFastLines> lines(device->createFastLines(0xffffffffu));
  ASSERT_TRUE(lines);
  // With a width of 3 a line at 10.5 covers 9 to 12, which is whole pixel rows. Pixels inside it
  // are therefore fully black and not blended.
  lines->addLine({0, 10.5}, {64, 10.5});
  lines->addLine({20.5, 0}, {20.5, 64});
  // The pen is set after the segments were added, so its width has to be taken when the batch is
  // drawn.
  EXPECT_EQ(S_OK, device->setPenWidth(3));
  EXPECT_EQ(S_OK, device->drawFastLines(lines.get()));
  EXPECT_EQ(S_OK, device->endDraw());
  ASSERT_EQ(2u, recorded()->lines.size());
  EXPECT_EQ(0.0f, recorded()->lines[0].from.x);
  EXPECT_EQ(10.5f, recorded()->lines[0].from.y);
  EXPECT_EQ(64.0f, recorded()->lines[0].to.x);
  EXPECT_EQ(20.5f, recorded()->lines[1].from.x);
  EXPECT_EQ(3.0f, recorded()->lines[1].width);
  // Both lines reach the surface in the pen's opaque black.
  EXPECT_EQ(kBlack, surface.pixel(40, 10));
  EXPECT_EQ(kBlack, surface.pixel(20, 40));
  EXPECT_EQ(0u, device->release());
}
