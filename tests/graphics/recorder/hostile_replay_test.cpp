// Recordings from outside: a thousand mutations of a real recording per back
// end
// (truncated, numbers and indices replaced by hostile ones, broken Base64,
// corrupt PNG data) load onto a back end to null or to sound draw data, play
// onto a logging device and a real one without a crash, and leave no heap
// block and no reference behind.
#include "foundation/istring.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/base64.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/graphics/recorder/sample_scene.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

constexpr int kMutationsPerKind = 250;

using Mutation = std::string (*)(const std::string& recording, std::mt19937& random);

size_t pick(std::mt19937& random, size_t count) { return count ? size_t(random() % count) : 0; }

std::string truncated(const std::string& recording, std::mt19937& random) {
  return recording.substr(0, pick(random, recording.size()));
}

// One number of an attribute value replaced by a hostile one: indices far
// beyond their lists, counts and sizes no list could hold, non-finite values.
std::string hostileNumber(const std::string& recording, std::mt19937& random) {
  static const char* const values[] = {"4294967295", "18446744073709551615", "99999999999999999999999", "-1",
                                       "2147483648", "nan", "inf", "-inf", "1e308", "-1e308", "0", "1", "24", "25",
                                       "1e-320", "65536", "abc", ""};
  std::string text = recording;
  for (int edits = 1 + int(pick(random, 3)); edits > 0; --edits) {
    size_t at = pick(random, text.size());
    while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
    if (at >= text.size()) continue;
    size_t end = at;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    text.replace(at, end - at, values[pick(random, std::size(values))]);
  }
  return text;
}

// The span of the value of the n-th data="..." attribute, or npos.
std::pair<size_t, size_t> bitmapData(const std::string& recording, size_t n) {
  size_t from = 0;
  for (size_t i = 0;; ++i) {
    const size_t at = recording.find("data=\"", from);
    if (at == std::string::npos) return {std::string::npos, 0};
    const size_t start = at + 6;
    const size_t end = recording.find('"', start);
    if (end == std::string::npos) return {std::string::npos, 0};
    if (i == n) return {start, end - start};
    from = end;
  }
}

std::string brokenBase64(const std::string& recording, std::mt19937& random) {
  static const char replacements[] = {'!', '-', '=', '*', ' ', '\x7F', '{', '@', '[', '`', ':', 'A', '/', '+'};
  std::string text = recording;
  const auto [start, length] = bitmapData(text, pick(random, 2));
  if (start == std::string::npos || length == 0) return text;
  switch (random() % 3) {
    case 0: text[start + pick(random, length)] = replacements[pick(random, std::size(replacements))]; break;
    case 1: text.erase(start + pick(random, length), 1 + pick(random, 3)); break;
    default: text.insert(start + pick(random, length), "===="); break;
  }
  return text;
}

// The PNG of a bitmap with bytes changed (its header's sizes among them),
// cut short or zeroed, then encoded again.
std::string corruptPng(const std::string& recording, std::mt19937& random) {
  std::string text = recording;
  const auto [start, length] = bitmapData(text, pick(random, 2));
  if (start == std::string::npos) return text;
  std::string png = base64Decode(std::string_view(text).substr(start, length));
  if (png.empty()) return text;
  switch (random() % 4) {
    case 0:
      for (int i = 0; i < 4; ++i) png[pick(random, png.size())] = char(random());
      break;
    case 1: png.resize(pick(random, png.size())); break;
    case 2:
      // Width and height of the header chunk.
      if (png.size() > 24)
        for (size_t i = 16; i < 24; ++i) png[i] = char(random() % 2 ? 0xFF : 0x7F);
      break;
    default:
      for (size_t i = pick(random, png.size()); i < png.size(); i += 7) png[i] = 0;
      break;
  }
  text.replace(start, length, base64Encode(reinterpret_cast<const uint8*>(png.data()), png.size()));
  return text;
}

// Loads and plays every mutation; answers how many loaded.
int loadAndPlay(IFactory2* factory, const std::string& recording, Mutation mutate, uint32 seed, int count) {
  std::mt19937 random(seed);
  IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
  IPtr<ResourceFactory> resources(new ResourceFactory());
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  int loaded = 0;
  for (int i = 0; i < count; ++i) {
    const std::string text = mutate(recording, random);
    IPtr<Core::MemoryStreamBase<>> stream = streamOf(text);
    IPtr<IDrawData> data(recorders->loadDrawData(stream.get(), factory, resources.get()));
    if (!data) continue;
    ++loaded;
    for (uint32 item = 0; item < data->getItemCount(); ++item) IPtr<IString> line(data->getItemText(item));
    IPtr<FakeTargetDevice> logging(new FakeTargetDevice());
    EXPECT_EQ(player->play(logging.get(), data.get(), 0xFFFFFFFFu, kPlayShowClipRects), S_OK);
    // The saves of the replay are balanced, whatever the recording held.
    int depth = 0;
    for (const std::string& line : logging->log) {
      if (line == "saveGlobalState") ++depth;
      if (line == "restoreGlobalState") --depth;
    }
    EXPECT_LE(depth, 0) << text;
    if (i % 10 == 0)
      drawnPixels(factory, [&](IDrawDevice* device) { player->play(device, data.get(), 0xFFFFFFFFu, 0); });
  }
  return loaded;
}

class HostileReplay : public ::testing::TestWithParam<const char*> {
 protected:
  // expectLoads: some mutations must still hold a recording.
  void run(Mutation mutate, uint32 seed, bool expectLoads) {
    const std::string recording = recordSampleScene("D2D", true);
    ASSERT_FALSE(recording.empty());
    IPtr<IFactory2> factory = factoryNamed(GetParam());
    ASSERT_TRUE(factory);
    // A first round of the same mutations makes what the back end keeps for
    // the process (codecs, font families, caches of drawn text); the second
    // must leave as many heap blocks as there were before it.
    loadAndPlay(factory.get(), recording, mutate, seed, kMutationsPerKind);
    const int64 before = liveHeapBlocks();
    const int loaded = loadAndPlay(factory.get(), recording, mutate, seed, kMutationsPerKind);
    EXPECT_EQ(liveHeapBlocks(), before);
    if (expectLoads)
      EXPECT_GT(loaded, 0);
    else
      EXPECT_EQ(loaded, 0);
    EXPECT_EQ(factory.detach()->release(), 0u);
  }
};

}  // namespace

TEST_P(HostileReplay, TruncatedRecordingsLoadAsNull) { run(truncated, 1, false); }
TEST_P(HostileReplay, HostileNumbersAndIndices) { run(hostileNumber, 2, true); }
TEST_P(HostileReplay, BrokenBase64) { run(brokenBase64, 3, true); }
TEST_P(HostileReplay, CorruptPngData) { run(corruptPng, 4, true); }

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileReplay, ::testing::Values("D2D", "GDI+"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == 'D' ? "D2D" : "GDIPlus");
                         });
