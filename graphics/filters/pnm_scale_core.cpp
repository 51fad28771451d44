#include "graphics/filters/pnm_scale_core.h"

#include "graphics/filters/color_math.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

// Sums of weighted channel values of one output pixel (or column).
struct Sums {
  int64 r, g, b, a;

  void reset(int64 half) { r = g = b = a = half; }
  void add(const uint8* px, ChannelOffsets o, int64 weight) {
    r += px[o.r] * weight;
    g += px[o.g] * weight;
    b += px[o.b] * weight;
    a += px[o.a] * weight;
  }
};

// Takes the colour out of premultiplied form against the accumulated alpha,
// limits both and puts it back.
void finish(Sums s, int64 scale, uint8* px, ChannelOffsets o) {
  if (s.a != 0) {
    s.r = s.r * 255 / s.a * scale;
    s.g = s.g * 255 / s.a * scale;
    s.b = s.b * 255 / s.a * scale;
  }
  const int64 alpha = std::min<int64>(s.a / scale, 255);
  auto colour = [&](int64 c) { return uint8(std::min<int64>(c / scale, 255) * alpha / 255); };
  px[o.r] = colour(s.r);
  px[o.g] = colour(s.g);
  px[o.b] = colour(s.b);
  px[o.a] = uint8(alpha);
}

const uint8 kTransparent[4] = {0, 0, 0, 0};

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
    rowLeft = y.step;
  }

  bool run() {
    if (dh != sh) {
      columns.reset(new (std::nothrow) Sums[size_t(sw)]);
      rowBuffer.reset(new (std::nothrow) uint8[size_t(sw) * 4]);
      if (!columns || !rowBuffer) return false;
      for (int32 i = 0; i < sw; ++i) columns[i].reset(y.half);
    }
    for (int32 r = 0; r < dh; ++r) {
      const uint8* intermediate = dh == sh ? sourceRow(rowsRead++) : verticalStep();
      uint8* out = dst.row(r);
      if (out) horizontalStep(intermediate, out);
    }
    return true;
  }

 private:
  const uint8* sourceRow(int64 index) { return src.row(int32(index)); }
  const uint8* pixelOf(const uint8* row, int32 i) const { return row ? row + size_t(i) * 4 : kTransparent; }

  const uint8* verticalStep() {
    int64 rowFill = y.scale;
    while (rowLeft < rowFill) {
      if (needRow && rowsRead < sh) current = sourceRow(rowsRead++);
      for (int32 i = 0; i < sw; ++i) columns[i].add(pixelOf(current, i), srcOff, rowLeft);
      rowFill -= rowLeft;
      rowLeft = y.step;
      needRow = true;
    }
    if (needRow && rowsRead < sh) {
      current = sourceRow(rowsRead++);
      needRow = false;
    }
    for (int32 i = 0; i < sw; ++i) {
      Sums s = columns[i];
      s.add(pixelOf(current, i), srcOff, rowFill);
      finish(s, y.scale, rowBuffer.get() + size_t(i) * 4, srcOff);
      columns[i].reset(y.half);
    }
    rowLeft -= rowFill;
    if (rowLeft == 0) {
      rowLeft = y.step;
      needRow = true;
    }
    return rowBuffer.get();
  }

  void horizontalStep(const uint8* in, uint8* out) {
    if (dw == sw) {
      if (in)
        std::memcpy(out, in, size_t(sw) * 4);
      else
        std::memset(out, 0, size_t(sw) * 4);
      return;
    }
    int64 colFill = x.scale;
    Sums s;
    s.reset(x.half);
    bool needCol = false;
    int32 at = 0;       // the destination pixel being filled
    int32 written = 0;  // destination pixels finished so far
    auto write = [&] {
      if (at < dw) finish(s, x.scale, out + size_t(at) * 4, dstOff);
      written = at + 1;
    };
    for (int32 i = 0; i < sw; ++i) {
      const uint8* px = pixelOf(in, i);
      int64 colLeft = x.step;
      while (colLeft >= colFill) {
        if (needCol) {
          ++at;
          s.reset(x.half);
        }
        s.add(px, srcOff, colFill);
        write();
        colLeft -= colFill;
        colFill = x.scale;
        needCol = true;
      }
      if (colLeft > 0) {
        if (needCol) {
          ++at;
          s.reset(x.half);
          needCol = false;
        }
        s.add(px, srcOff, colLeft);
        colFill -= colLeft;
      }
    }
    const uint8* last = pixelOf(in, sw - 1);
    if (colFill > 0) s.add(last, srcOff, colFill);
    if (!needCol) write();
    // Truncated steps can fall short of the row; the last source pixel
    // covers what is left.
    while (written < dw) {
      at = written;
      s.reset(x.half);
      s.add(last, srcOff, x.scale);
      write();
    }
  }

  RowAccess& src;
  RowAccess& dst;
  ChannelOffsets srcOff, dstOff;
  int32 sw, sh, dw, dh;
  Step x{}, y{};
  std::unique_ptr<Sums[]> columns;
  std::unique_ptr<uint8[]> rowBuffer;
  const uint8* current = nullptr;
  int64 rowsRead = 0;
  bool needRow = true;
  int64 rowLeft = 0;
};

}  // namespace

bool pnmScale(RowAccess& source, ChannelOffsets sourceOffsets, RowAccess& destination,
              ChannelOffsets destinationOffsets, const PnmScaleSides& sides) {
  if (sides.sourceWidth <= 0 || sides.sourceHeight <= 0 || sides.destinationWidth <= 0 ||
      sides.destinationHeight <= 0)
    return false;
  Scaler scaler(source, sourceOffsets, destination, destinationOffsets, sides);
  return scaler.run();
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
