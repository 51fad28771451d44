// The scaler alone on plain rows, 1920 x 1080 to half the size and to two
// thirds, in megapixels of the source per second beside a plain copy of the
// same pixels in the same run: the whole scaler on the caller's thread, and
// its two passes on their own (down the rows into one row, along a row into
// the output), in 4 lanes and, where the processor has AVX2, in 8.
#include "bench/runs_per_second.h"
#include "graphics/filters/color_rows_sse2.h"
#include "graphics/filters/pnm_scale_core.h"
#include "graphics/filters/pnm_scale_lanes.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics::BitmapFilterImplementation;

namespace {

class Rows : public RowAccess {
 public:
  Rows(int32 w, int32 h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4) {}
  uint8* row(int32 y) override { return y < height ? bytes.data() + size_t(y) * size_t(width) * 4 : nullptr; }
  int32 width, height;
  std::vector<uint8> bytes;
};


}  // namespace

int main() {
  constexpr int32 kWidth = 1920, kHeight = 1080;
  const double megapixels = double(kWidth) * kHeight / 1e6;
  Rows source(kWidth, kHeight);
  uint32 seed = 12345;
  for (size_t i = 0; i < source.bytes.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    const uint8 a = uint8(seed >> 24);
    source.bytes[i + 3] = a;
    for (int c = 0; c < 3; ++c) source.bytes[i + size_t(c)] = uint8(((seed >> (8 * c)) & 255) * a / 255);
  }
  std::vector<uint8> copy(source.bytes.size());
  const double copyRate =
      megapixels * runsPerSecond([&] { std::memcpy(copy.data(), source.bytes.data(), copy.size()); });
  std::printf("plain copy of 1920x1080 %9.1f MP/s\n", copyRate);

  const ChannelOffsets bgra{};
  for (const int32 divisor : {2, 3}) {
    const int32 dw = kWidth * 2 / (divisor == 2 ? 4 : 3), dh = kHeight * 2 / (divisor == 2 ? 4 : 3);
    Rows out(dw, dh);
    const PnmScaleSides sides{kWidth, kHeight, dw, dh};
    const double whole = megapixels * runsPerSecond([&] { pnmScale(source, bgra, out, bgra, sides); });
    std::printf("to %4dx%-4d scaler   %9.1f MP/s %6.3f x copy\n", dw, dh, whole, whole / copyRate);
  }

  // The passes at half the size: two rows of equal weight into each row,
  // two columns into each pixel.
  const PnmScaleLanes lanes{3840, bgra, bgra};
  std::vector<const uint8*> rows(kHeight);
  for (int32 y = 0; y < kHeight; ++y) rows[size_t(y)] = source.row(y);
  const float weights[2] = {1920.0f, 1920.0f};
  std::vector<int32> columns(kWidth);
  std::vector<float> columnWeights(kWidth, 1920.0f);
  for (int32 j = 0; j < kWidth / 2; ++j) {
    columns[size_t(j)] = 2 * j;
    columns[size_t(kWidth / 2 + j)] = 2 * j + 1;
  }
  std::vector<uint8> between(size_t(kWidth) * 4), result(size_t(kWidth / 2) * 4);
  struct Form {
    const char* name;
    decltype(&pnmScaleDownInLanes) down;
    decltype(&pnmScaleAcrossInLanes) across;
  };
  const Form forms[] = {{"4 lanes", pnmScaleDownInLanes, pnmScaleAcrossInLanes},
                        {"8 lanes", pnmScaleDownInWideLanes, pnmScaleAcrossInWideLanes}};
  for (const Form& f : forms) {
    if (f.down == pnmScaleDownInWideLanes && !wideLanesAvailable()) continue;
    const double down = megapixels * runsPerSecond([&] {
      for (int32 y = 0; y < kHeight; y += 2) f.down(lanes, &rows[size_t(y)], weights, 2, kWidth, between.data());
    });
    const double across = megapixels * runsPerSecond([&] {
      for (int32 y = 0; y < kHeight; y += 2)
        f.across(lanes, source.row(y), columns.data(), columnWeights.data(), 2, kWidth / 2, result.data());
    });
    std::printf("%s: down %9.1f MP/s %6.3f x copy, along %9.1f MP/s %6.3f x copy\n", f.name, down, down / copyRate,
                across, across / copyRate);
  }
  return 0;
}
