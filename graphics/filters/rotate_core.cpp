/*
 * Works backwards from the result: a result pixel is turned about the centre to a position in the
 * source, and its colour is read there. The result's centre maps to the source's centre, so the
 * two may differ in size. To find how large an extended result must be, rotatedSize turns the
 * source's corners the opposite way.
 */
#include "graphics/filters/rotate_core.h"

#include "graphics/filters/color_math.h"
#include "graphics/interfaces/geometry.h"

#include <algorithm>
#include <cmath>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

namespace {

Geometry::VTransform<double> turnedIdentity(double degrees) {
  Geometry::VTransform<double> m;
  m.rotate(degrees);
  return m;
}

}  // namespace

RotateSize rotatedSize(double width, double height, double turns, bool extend) {
  if (!extend) return RotateSize{width, height};
  const Geometry::VTransform<double> m = turnedIdentity(-turns * 360.0);
  // With (0, 0) as one corner, the other three are sums of the turned width and height vectors.
  const double xs[4] = {0, m.xx * width, m.xy * height, m.xx * width + m.xy * height};
  const double ys[4] = {0, m.yx * width, m.yy * height, m.yx * width + m.yy * height};
  // The low edge is rounded up and the high one down, which drops partly covered edges: corners
  // from -10.4 to 20.7 give x0 = -10 and a width of floor(30.7) = 30.
  const double x0 = std::ceil(*std::min_element(xs, xs + 4));
  const double y0 = std::ceil(*std::min_element(ys, ys + 4));
  return RotateSize{std::floor(*std::max_element(xs, xs + 4) - x0), std::floor(*std::max_element(ys, ys + 4) - y0)};
}

namespace {

// The packed 0xAARRGGBB value of source pixel (fx, fy), 0 outside the source.
// Positions are compared as doubles so that no huge value is converted.
uint32 sampleAt(RowAccess& source, ChannelOffsets o, const RotatePlan& plan, double fx, double fy) {
  // Written as a negated test so that a NaN position also counts as outside.
  if (!(fx >= 0 && fy >= 0 && fx < plan.sourceColumns && fy < plan.sourceRows)) return 0;
  const uint8* row = source.row(int32(fy));
  if (!row) return 0;
  const uint8* px = row + size_t(fx) * 4;
  return Channels{px[o.r], px[o.g], px[o.b], px[o.a]}.packed();
}

// Mixes one channel, picked by its shift. The weights add up to 1, so the result stays in the
// range of a byte, and its fraction is cut: 87.5 gives 87.
uint8 weighted(const double w[4], const uint32 s[4], int shift) {
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum += w[i] * double((s[i] >> shift) & 255);
  return uint8(truncToInt64(sum) & 255);
}

}  // namespace

void rotatePixels(RowAccess& source, ChannelOffsets so, RowAccess& destination, ChannelOffsets dof,
                  const RotatePlan& plan) {
  const double cxS = plan.centerX * plan.sourceWidth, cyS = plan.centerY * plan.sourceHeight;
  const double cxD = plan.centerX * plan.resultWidth, cyD = plan.centerY * plan.resultHeight;
  const Geometry::VTransform<double> m = turnedIdentity(plan.turns * 360.0);
  // Result pixels outside the locked result are never visited.
  for (int32 y = 0; y < plan.resultHeight && y < plan.resultRows; ++y) {
    uint8* row = destination.row(y);
    if (!row) continue;
    for (int32 x = 0; x < plan.resultWidth && x < plan.resultColumns; ++x) {
      const double sx = m.xx * (x - cxD) + m.xy * (y - cyD) + cxS;
      const double sy = m.yx * (x - cxD) + m.yy * (y - cyD) + cyS;
      uint8* out = row + size_t(x) * 4;
      if (!plan.bilinear) {
        // A pixel whose position is outside keeps what the result already held. The test comes
        // before the casts, which cut toward zero and would otherwise read -0.5 as column 0.
        if (!(sx >= 0 && sy >= 0 && sx < plan.sourceColumns && sy < plan.sourceRows)) continue;
        const uint8* srcRow = source.row(int32(sy));
        if (!srcRow) continue;
        const uint8* in = srcRow + size_t(int32(sx)) * 4;
        out[dof.r] = in[so.r];
        out[dof.g] = in[so.g];
        out[dof.b] = in[so.b];
        out[dof.a] = in[so.a];
        continue;
      }
      const double fx0 = std::floor(sx), fy0 = std::floor(sy);
      const uint32 s[4] = {sampleAt(source, so, plan, fx0, fy0), sampleAt(source, so, plan, fx0 + 1, fy0),
                           sampleAt(source, so, plan, fx0, fy0 + 1), sampleAt(source, so, plan, fx0 + 1, fy0 + 1)};
      const double u = sx - fx0, t = sy - fy0;
      // Each weight is the overlap with one neighbour, in the order of s: u = 0.25 and t = 0.5
      // give 0.375, 0.125, 0.375 and 0.125.
      const double w[4] = {(1 - u) * (1 - t), u * (1 - t), (1 - u) * t, u * t};
      out[dof.a] = weighted(w, s, 24);
      out[dof.r] = weighted(w, s, 16);
      out[dof.g] = weighted(w, s, 8);
      out[dof.b] = weighted(w, s, 0);
    }
  }
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
