/*
 * Tests that a gradient keeps its stops exactly as given, through both of its views. The portable
 * view feeds colour words and positions to a sink through IGradientIterator; the native view
 * exposes an array of Direct2D stops with float channels. Colours therefore go from bytes to
 * floats and back, and positions are narrowed to float. The last test repeats the basics through
 * the factory.
 */
#include "graphics/d2d/d2d_gradient.h"

#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

class RecordingStops
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGradientAccessor>> {
 public:
  void addColorStop(ColorARGB color, double position) override {
    colors.push_back(color);
    positions.push_back(position);
  }
  std::vector<ColorARGB> colors;
  std::vector<double> positions;
};

// The checks here do not stop the test: if the gradient has no iterator, the sink comes back
// empty.
IPtr<RecordingStops> stopsOf(IGradient* gradient) {
  IPtr<RecordingStops> sink(new RecordingStops);
  QueryPtr<IGradientIterator> iterator(gradient);
  EXPECT_TRUE(iterator);
  if (iterator) EXPECT_EQ(S_OK, iterator->iterate(sink.get()));
  return sink;
}

}  // namespace

TEST(D2DGradientTest, StopsComeBackAsTheColourWordsGivenInTheirOrder) {
  // The second colour is blue with zero alpha. It would come back as 0 if the channels were
  // multiplied by alpha on the way.
  const ColorARGB colors[] = {0xffff0000, 0x000000ff, 0x80402010, 0x01fe7f80};
  const double positions[] = {0.0, 1.0, 0.1, 0.5};
  IPtr<IGradient> gradient(D2DGradientImpl::create(4, colors, positions));
  ASSERT_TRUE(gradient);
  IPtr<RecordingStops> stops = stopsOf(gradient.get());
  ASSERT_EQ(4u, stops->colors.size());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(colors[i], stops->colors[i]) << i;
    // Positions are stored as floats, so the expected value takes the same detour through float.
    EXPECT_EQ(double(float(positions[i])), stops->positions[i]) << i;
  }
  // The nearest float to 0.1 lies slightly above it.
  EXPECT_GT(stops->positions[2], 0.1);
}

TEST(D2DGradientTest, StopsAreKeptAsDirect2DStopsUnsortedAndUnclamped) {
  const ColorARGB colors[] = {0xff336699, 0x80000000};
  // Descending and outside 0 to 1, to show that neither sorting nor clamping takes place. Both
  // values are exact as floats, which allows the plain comparison below.
  const double positions[] = {1.5, -0.25};
  IPtr<IGradient> gradient(D2DGradientImpl::create(2, colors, positions));
  QueryPtr<D2DGradient> native(gradient);
  ASSERT_TRUE(native);
  ASSERT_EQ(2u, native->getStopCount());
  const D2D1_GRADIENT_STOP* s = native->getStops();
  EXPECT_EQ(1.5f, s[0].position);
  EXPECT_EQ(-0.25f, s[1].position);
  // The colour word is ARGB: 0xff336699 has red 0x33, which is 51 / 255 = 0.2, then green 0.4,
  // blue 0.6 and alpha 1.
  EXPECT_FLOAT_EQ(0x33 / 255.0f, s[0].color.r);
  EXPECT_FLOAT_EQ(0x66 / 255.0f, s[0].color.g);
  EXPECT_FLOAT_EQ(0x99 / 255.0f, s[0].color.b);
  EXPECT_FLOAT_EQ(1.0f, s[0].color.a);
  EXPECT_FLOAT_EQ(0x80 / 255.0f, s[1].color.a);
}

TEST(D2DGradientTest, EveryChannelByteComesBackUnchanged) {
  for (uint32 b = 0; b < 256; ++b) {
    // Puts the same byte in all four channels, for example 0x80808080 for 128. Converting back has
    // to round: cutting off could turn a value just below a whole number into the next lower byte.
    // The second stop is there because a gradient needs two.
    const ColorARGB colors[] = {b << 24 | b << 16 | b << 8 | b, 0};
    const double positions[] = {0, 1};
    IPtr<IGradient> gradient(D2DGradientImpl::create(2, colors, positions));
    EXPECT_EQ(colors[0], stopsOf(gradient.get())->colors[0]) << b;
  }
}

// The first two calls have valid arrays and too few stops, the last two enough stops and one array
// missing, so each reason is tested alone.
TEST(D2DGradientTest, FewerThanTwoStopsOrMissingArraysGiveNull) {
  const ColorARGB colors[] = {0xffffffff, 0xff000000};
  const double positions[] = {0, 1};
  EXPECT_EQ(nullptr, D2DGradientImpl::create(0, colors, positions));
  EXPECT_EQ(nullptr, D2DGradientImpl::create(1, colors, positions));
  EXPECT_EQ(nullptr, D2DGradientImpl::create(2, nullptr, positions));
  EXPECT_EQ(nullptr, D2DGradientImpl::create(2, colors, nullptr));
}

TEST(D2DGradientTest, IterateRefusesANullSink) {
  const ColorARGB colors[] = {0xffffffff, 0xff000000};
  const double positions[] = {0, 1};
  IPtr<IGradient> gradient(D2DGradientImpl::create(2, colors, positions));
  EXPECT_EQ(E_INVALIDARG, QueryPtr<IGradientIterator>(gradient)->iterate(nullptr));
}

TEST(D2DGradientTest, TheFactoryMakesGradients) {
  IPtr<IFactory2> d2d(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  ASSERT_TRUE(d2d);
  const ColorARGB colors[] = {0xffff0000, 0x000000ff};
  const double positions[] = {0, 1};
  // The factory passes on the refusal of a single stop as null.
  EXPECT_EQ(nullptr, d2d->createGradient(1, colors, positions));
  IPtr<IGradient> gradient(d2d->createGradient(2, colors, positions));
  ASSERT_TRUE(gradient);
  IPtr<RecordingStops> stops = stopsOf(gradient.get());
  EXPECT_EQ((std::vector<ColorARGB>{0xffff0000, 0x000000ff}), stops->colors);
  EXPECT_EQ((std::vector<double>{0.0, 1.0}), stops->positions);
}
