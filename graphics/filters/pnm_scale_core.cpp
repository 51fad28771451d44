#include "graphics/filters/pnm_scale_core.h"

#include "graphics/filters/color_math.h"
#include "graphics/filters/color_rows_sse2.h"
#include "graphics/filters/paired_rows.h"
#include "graphics/filters/pnm_scale_lanes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

int64 pnmScaleUnit(int32 extent) {
  if (extent > 4096) return extent;
  int64 d = 4096;
  while (d * extent > 4096) d /= 2;
  return d * extent;
}

namespace {

// Sums of weighted channel values of one output pixel (or column), in S:
// every sum is the half unit plus at most 255 times the unit, so 32 bits
// hold them (and their products with 255) while the units stay at most 4096.
template <class S>
struct Sums {
  S r, g, b, a;

  void reset(S half) { r = g = b = a = half; }
  void add(Channels px, S weight) {
    r += px.r * weight;
    g += px.g * weight;
    b += px.b * weight;
    a += px.a * weight;
  }
};

// Takes the colour out of premultiplied form against the accumulated alpha,
// limits both and puts it back. (With alpha, a colour's c * 255 / alpha
// times the unit and divided by it again is that quotient itself.)
template <class S>
Channels finish(const Sums<S>& s, S scale) {
  const S alpha = std::min<S>(s.a / scale, 255);
  auto colour = [&](S c) {
    const S unpremultiplied = s.a != 0 ? c * 255 / s.a : c / scale;
    return uint8(std::min<S>(unpremultiplied, 255) * alpha / 255);
  };
  return Channels{colour(s.r), colour(s.g), colour(s.b), uint8(alpha)};
}

Channels channelsAt(const uint8* row, int32 i, ChannelOffsets o) {
  if (!row) return Channels{};
  const uint8* px = row + size_t(i) * 4;
  return Channels{px[o.r], px[o.g], px[o.b], px[o.a]};
}

void put(uint8* px, ChannelOffsets o, Channels c) {
  px[o.r] = c.r;
  px[o.g] = c.g;
  px[o.b] = c.b;
  px[o.a] = c.a;
}

// Weights of one direction: the fixed-point unit, its half (the rounding
// start of every sum) and the share of the unit one source pixel covers.
struct Step {
  int64 scale;
  int64 half;
  int64 step;
};

Step stepFor(int64 scale, int32 sourceExtent, int32 destinationExtent) {
  return Step{scale, scale / 2, truncToInt64(double(destinationExtent) / double(sourceExtent) * double(scale))};
}

// One source row's weight in an output row of the vertical pass.
struct Tap {
  const uint8* source;  // null for a row the accessor does not give
  int64 weight;
};

// The pass functions of the lane forms this processor runs.
struct LaneFunctions {
  decltype(&pnmScaleDownInLanes) down;
  decltype(&pnmScaleAcrossInLanes) across;
};

LaneFunctions laneFunctions() {
  if (wideLanesAvailable()) return LaneFunctions{pnmScaleDownInWideLanes, pnmScaleAcrossInWideLanes};
  return LaneFunctions{pnmScaleDownInLanes, pnmScaleAcrossInLanes};
}

template <class S>
class Scaler {
 public:
  Scaler(RowAccess& source, ChannelOffsets so, RowAccess& destination, ChannelOffsets dof, const PnmScaleSides& s)
      : src(source), dst(destination), srcOff(so), dstOff(dof), sw(s.sourceWidth), sh(s.sourceHeight),
        dw(s.destinationWidth), dh(s.destinationHeight) {
    const int64 unit = pnmScaleUnit(sw);
    x = stepFor(unit, sw, dw);
    y = stepFor(unit, sh, dh);
    // A unit taken from the width can be too coarse for a much taller
    // source; give the rows a unit of their own then.
    if (y.step <= 0) {
      y = stepFor(pnmScaleUnit(sh), sh, dh);
      y.step = std::max<int64>(y.step, 1);
    }
  }

  // Every row pointer is taken here, on the caller's thread; the bands then
  // work on memory alone.
  bool run(BandWorkers* workers) {
    sourceRows.reset(new (std::nothrow) const uint8*[size_t(sh)]);
    destinationRows.reset(new (std::nothrow) uint8*[size_t(dh)]);
    if (!sourceRows || !destinationRows) return false;
    for (int32 i = 0; i < sh; ++i) sourceRows[i] = src.row(i);
    for (int32 r = 0; r < dh; ++r) destinationRows[r] = dst.row(r);
    if (dh != sh && !planRows()) return false;
    // The lanes hold the sums of units up to 4096, those of 32-bit sums.
    if constexpr (std::is_same_v<S, uint32>) planLanes();
    const int64 sourcePixels = int64(sw) * sh / dh + sw;
    runRowBands(workers, dh, sourcePixels, kCostlyBandPixels, [this](int32 first, int32 end) {
      // A band of the lane form sums along a row of its own.
      std::unique_ptr<uint8[]> between;
      if (inLanes && dw != sw) between.reset(new (std::nothrow) uint8[size_t(sw) * 4]);
      const bool lanes = inLanes && (dw == sw || between);
      for (int32 r = first; r < end; ++r) {
        uint8* out = destinationRows[r];
        if (!out) continue;
        if (lanes)
          outputRowInLanes(r, out, between.get());
        else
          outputRow(r, out);
      }
    });
    return true;
  }

 private:
  // The source rows and weights of every output row: the bookkeeping of a
  // walk down the source that reads each row once, kept apart from the
  // pixels so that any band can start at any output row.
  bool planRows() {
    size_t count = 0;
    walkRows([&](int32, int32, int64) { ++count; });
    taps.reset(new (std::nothrow) Tap[count]);
    tapStart.reset(new (std::nothrow) size_t[size_t(dh) + 1]);
    if (!taps || !tapStart) return false;
    size_t at = 0;
    walkRows([&](int32 r, int32 row, int64 weight) {
      taps[at++] = Tap{sourceRow(row), weight};
      tapStart[r + 1] = at;
    });
    // Every output row has at least its closing tap.
    tapStart[0] = 0;
    return true;
  }

  template <class Emit>
  void walkRows(Emit emit) {
    int32 rowsRead = 0;
    int32 current = -1;
    bool needRow = true;
    int64 rowLeft = y.step;
    for (int32 r = 0; r < dh; ++r) {
      int64 rowFill = y.scale;
      while (rowLeft < rowFill) {
        if (needRow && rowsRead < sh) current = rowsRead++;
        emit(r, current, rowLeft);
        rowFill -= rowLeft;
        rowLeft = y.step;
        needRow = true;
      }
      if (needRow && rowsRead < sh) {
        current = rowsRead++;
        needRow = false;
      }
      emit(r, current, rowFill);
      rowLeft -= rowFill;
      if (rowLeft == 0) {
        rowLeft = y.step;
        needRow = true;
      }
    }
  }

  const uint8* sourceRow(int32 row) const { return row >= 0 ? sourceRows[row] : nullptr; }

  // The plans in the form the lane passes take; without memory for them the
  // rows are worked one pixel at a time.
  void planLanes() {
    pass = laneFunctions();
    down = PnmScaleLanes{int32(y.scale), srcOff, srcOff};
    across = PnmScaleLanes{int32(x.scale), srcOff, dstOff};
    if (dh != sh) {
      const size_t count = tapStart[size_t(dh)];
      laneRows.reset(new (std::nothrow) const uint8*[count]);
      laneRowWeights.reset(new (std::nothrow) float[count]);
      if (!laneRows || !laneRowWeights) return;
      for (size_t t = 0; t < count; ++t) {
        laneRows[t] = taps[t].source;
        laneRowWeights[t] = float(taps[t].weight);
      }
    }
    if (dw != sw && !planColumns()) return;
    inLanes = true;
  }

  // The source columns and weights of every output pixel of a row, each
  // pixel padded with weightless taps to the same count: tap t of every
  // pixel, then tap t + 1.
  bool planColumns() {
    std::unique_ptr<int32[]> columns(new (std::nothrow) int32[size_t(sw) + 1]);
    std::unique_ptr<int64[]> weights(new (std::nothrow) int64[size_t(sw) + 1]);
    if (!columns || !weights) return false;
    int32 most = 1;
    walkColumns(columns.get(), weights.get(), [&](int32, int32 count) { most = std::max(most, count); });
    const size_t entries = size_t(dw) * size_t(most);
    columnTaps.reset(new (std::nothrow) int32[entries]);
    columnWeights.reset(new (std::nothrow) float[entries]);
    if (!columnTaps || !columnWeights) return false;
    tapsPerColumn = most;
    walkColumns(columns.get(), weights.get(), [&](int32 at, int32 count) {
      for (int32 t = 0; t < most; ++t) {
        const size_t entry = size_t(t) * size_t(dw) + size_t(at);
        columnTaps[entry] = columns[size_t(std::min(t, count - 1))];
        columnWeights[entry] = t < count ? float(weights[size_t(t)]) : 0.0f;
      }
    });
    return true;
  }

  // The bookkeeping of horizontalStep without the pixels: written(pixel,
  // count) for every output pixel it writes, with the columns and weights
  // its sum took in columns[0, count) and weights[0, count).
  template <class Written>
  void walkColumns(int32* columns, int64* weights, Written written) {
    int64 colFill = x.scale;
    int32 count = 0;
    bool needCol = false;
    int32 at = 0, done = 0;
    auto add = [&](int32 column, int64 weight) {
      columns[count] = column;
      weights[count] = weight;
      ++count;
    };
    auto write = [&] {
      if (at < dw) written(at, count);
      done = at + 1;
    };
    for (int32 i = 0; i < sw; ++i) {
      int64 colLeft = x.step;
      while (colLeft >= colFill) {
        if (needCol) {
          ++at;
          count = 0;
        }
        add(i, colFill);
        write();
        colLeft -= colFill;
        colFill = x.scale;
        needCol = true;
      }
      if (colLeft > 0) {
        if (needCol) {
          ++at;
          count = 0;
          needCol = false;
        }
        add(i, colLeft);
        colFill -= colLeft;
      }
    }
    // A pixel already written takes no more taps.
    if (!needCol) {
      if (colFill > 0) add(sw - 1, colFill);
      write();
    }
    while (done < dw) {
      at = done;
      count = 0;
      add(sw - 1, x.scale);
      write();
    }
  }

  // A row kept at its size is the source row itself (none: transparent).
  void copyKeptRow(const uint8* in, uint8* out) const {
    if (in)
      std::memcpy(out, in, size_t(sw) * 4);
    else
      std::memset(out, 0, size_t(sw) * 4);
  }

  void outputRowInLanes(int32 r, uint8* out, uint8* between) {
    const int32* columns = columnTaps.get();
    const float* columnWeightsAt = columnWeights.get();
    if (dh == sh) {
      const uint8* in = sourceRows[r];
      if (dw == sw) {
        copyKeptRow(in, out);
        return;
      }
      if (!in) {
        std::memset(between, 0, size_t(sw) * 4);
        in = between;
      }
      pass.across(across, in, columns, columnWeightsAt, tapsPerColumn, dw, out);
      return;
    }
    const size_t first = tapStart[size_t(r)];
    const int32 count = int32(tapStart[size_t(r) + 1] - first);
    // The intermediate row goes out as it is, in the source's byte order.
    uint8* row = dw == sw ? out : between;
    pass.down(down, laneRows.get() + first, laneRowWeights.get() + first, count, sw, row);
    if (dw != sw) pass.across(across, between, columns, columnWeightsAt, tapsPerColumn, dw, out);
  }

  void outputRow(int32 r, uint8* out) {
    if (dh == sh) {
      const uint8* in = sourceRows[r];
      if (dw == sw) {
        copyKeptRow(in, out);
        return;
      }
      horizontalStep([&](int32 i) { return channelsAt(in, i, srcOff); }, out);
      return;
    }
    const Tap* first = taps.get() + tapStart[r];
    const Tap* end = taps.get() + tapStart[r + 1];
    const ChannelOffsets o = srcOff;
    const S half = S(y.half), scale = S(y.scale);
    auto column = [&](int32 i) {
      Sums<S> s;
      s.reset(half);
      for (const Tap* t = first; t != end; ++t) s.add(channelsAt(t->source, i, o), S(t->weight));
      return finish(s, scale);
    };
    if (dw == sw) {
      // The intermediate row goes out as it is, in the source's byte order.
      for (int32 i = 0; i < sw; ++i) put(out + size_t(i) * 4, srcOff, column(i));
      return;
    }
    horizontalStep(column, out);
  }

  // Columns of the intermediate row are asked for once each, in order.
  template <class Column>
  void horizontalStep(Column column, uint8* out) {
    // The fill counters stay 64-bit (a large enlargement makes the step
    // huge); every weight added is at most the unit.
    const S half = S(x.half), scale = S(x.scale);
    const int64 step = x.step;
    const ChannelOffsets o = dstOff;
    const int32 width = sw, outWidth = dw;
    int64 colFill = x.scale;
    Sums<S> s;
    s.reset(half);
    bool needCol = false;
    int32 at = 0;       // the destination pixel being filled
    int32 written = 0;  // destination pixels finished so far
    auto write = [&] {
      if (at < outWidth) put(out + size_t(at) * 4, o, finish(s, scale));
      written = at + 1;
    };
    Channels px;
    for (int32 i = 0; i < width; ++i) {
      px = column(i);
      int64 colLeft = step;
      while (colLeft >= colFill) {
        if (needCol) {
          ++at;
          s.reset(half);
        }
        s.add(px, S(colFill));
        write();
        colLeft -= colFill;
        colFill = scale;
        needCol = true;
      }
      if (colLeft > 0) {
        if (needCol) {
          ++at;
          s.reset(half);
          needCol = false;
        }
        s.add(px, S(colLeft));
        colFill -= colLeft;
      }
    }
    const Channels last = px;
    if (colFill > 0) s.add(last, S(colFill));
    if (!needCol) write();
    // Truncated steps can fall short of the row; the last source pixel
    // covers what is left.
    while (written < outWidth) {
      at = written;
      s.reset(half);
      s.add(last, scale);
      write();
    }
  }

  RowAccess& src;
  RowAccess& dst;
  ChannelOffsets srcOff, dstOff;
  int32 sw, sh, dw, dh;
  Step x{}, y{};
  std::unique_ptr<const uint8*[]> sourceRows;
  std::unique_ptr<uint8*[]> destinationRows;
  std::unique_ptr<Tap[]> taps;
  std::unique_ptr<size_t[]> tapStart;
  // The lane form's plans.
  bool inLanes = false;
  LaneFunctions pass{};
  PnmScaleLanes down, across;
  std::unique_ptr<const uint8*[]> laneRows;
  std::unique_ptr<float[]> laneRowWeights;
  std::unique_ptr<int32[]> columnTaps;
  std::unique_ptr<float[]> columnWeights;
  int32 tapsPerColumn = 0;
};

}  // namespace

bool pnmScale(RowAccess& source, ChannelOffsets sourceOffsets, RowAccess& destination,
              ChannelOffsets destinationOffsets, const PnmScaleSides& sides, BandWorkers* workers) {
  if (sides.sourceWidth <= 0 || sides.sourceHeight <= 0 || sides.destinationWidth <= 0 ||
      sides.destinationHeight <= 0)
    return false;
  // Sums fit 32 bits while both units are at most 4096.
  if (pnmScaleUnit(sides.sourceWidth) <= 4096 && pnmScaleUnit(sides.sourceHeight) <= 4096) {
    Scaler<uint32> scaler(source, sourceOffsets, destination, destinationOffsets, sides);
    return scaler.run(workers);
  }
  Scaler<int64> scaler(source, sourceOffsets, destination, destinationOffsets, sides);
  return scaler.run(workers);
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
