/*
 * Renders a visual tree on the CPU by mapping backwards: for each frame pixel that a visual's
 * content may cover, the pixel centre is taken back into the content, sampled and blended. The
 * walk goes from parent to children, passing down the combined matrix, opacity and inherited
 * modes. The clips in force form one stack shared by the whole walk, which each visual must leave
 * as it found it. Drawing goes either into the frame or into a temporary layer of the same size,
 * so pixel indices agree between them.
 */
#include "platform/dcomp/visual_compositor.h"

#include "platform/dcomp/standin_surface.h"
#include "platform/dcomp/standin_swap_chain.h"
#include "platform/dcomp/standin_visual.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Malvor {
namespace Platform {

namespace {

// x' = a x + c y + e, y' = b x + d y + f (the Direct2D 3x2 layout).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This mapping followed by `then`.
  Affine then(const Affine& t) const {
    // Order matters: a shift by 10 followed by a scale of 2 takes x = 0 to 20, while the reverse
    // order gives 10.
    return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d, e * t.a + f * t.c + t.e,
            e * t.b + f * t.d + t.f};
  }
  bool invert(Affine& inverse) const {
    double det = a * d - b * c;
    // A determinant this close to zero means the plane is flattened to a line or a point, which
    // has no way back. The output is then left untouched.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    inverse = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    return true;
  }
  bool finite() const {
    for (double v : {a, b, c, d, e, f})
      if (!std::isfinite(v)) return false;
    return true;
  }
  void map(double x, double y, double& u, double& v) const {
    u = a * x + c * y + e;
    v = b * x + d * y + f;
  }
};

// The rectangle stays in the coordinates of the visual that set it, and frame points are brought
// to it. A rotated clip thus needs no more than a plain rectangle test.
struct Clip {
  Affine toLocal;
  D2D_RECT_F rect;
};

struct Layer {
  uint32 width;
  uint32 height;
  uint32* pixels;
};

struct Pass {
  double now;
  std::vector<Clip> clips;
};

uint32 channel(uint32 pixel, int shift) { return (pixel >> shift) & 0xff; }

// Premultiplied source-over, with the source scaled by `opacity` (0..256).
void blend(uint32& destination, uint32 source, uint32 opacity) {
  // All four channels are scaled, alpha included, because the colours are premultiplied. 256
  // stands for full opacity and needs no scaling; at 128 a channel of 255 becomes (255 * 128 +
  // 128) >> 8 = 128.
  if (opacity < 256) {
    uint32 scaled = 0;
    for (int shift = 0; shift < 32; shift += 8) scaled |= ((channel(source, shift) * opacity + 128) >> 8) << shift;
    source = scaled;
  }
  if (source == 0) return;
  uint32 keep = 255 - channel(source, 24);
  uint32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // White at half alpha (128 in each channel) over opaque white keeps 127 parts: 128 + (255 *
    // 127 + 127) / 255 = 255. The cap below matters when a colour exceeds its alpha, as the sum
    // would otherwise spill into the next channel.
    uint32 value = channel(source, shift) + (channel(destination, shift) * keep + 127) / 255;
    result |= std::min<uint32>(value, 255) << shift;
  }
  destination = result;
}

uint32 opacityScale(double opacity) { return uint32(std::lround(std::clamp(opacity, 0.0, 1.0) * 256)); }

// A point must lie inside every clip on the stack; with no clips it passes.
bool insideClips(const Pass& pass, double x, double y) {
  for (const Clip& clip : pass.clips) {
    double u, v;
    clip.toLocal.map(x, y, u, v);
    if (u < clip.rect.left || u >= clip.rect.right || v < clip.rect.top || v >= clip.rect.bottom) return false;
  }
  return true;
}

uint32 sampleLinear(TiledImage::Reader& reader, double u, double v, uint32 width, uint32 height) {
  // Texel centres sit at half coordinates, so u = 2.5 is exactly texel 2, and u = 3 mixes texels 2
  // and 3 equally. Clamping repeats the edge texels instead of fading to transparent. Width and
  // height must not be 0, which drawContent has checked.
  double x = std::clamp(u - 0.5, 0.0, double(width - 1)), y = std::clamp(v - 0.5, 0.0, double(height - 1));
  uint32 x0 = uint32(x), y0 = uint32(y);
  double fx = x - x0, fy = y - y0;
  // Pixel-aligned content is copied exactly.
  if (fx < 1e-6 && fy < 1e-6) return reader.pixel(x0, y0);
  uint32 x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  uint32 p00 = reader.pixel(x0, y0), p10 = reader.pixel(x1, y0), p01 = reader.pixel(x0, y1),
         p11 = reader.pixel(x1, y1);
  uint32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double top = channel(p00, shift) * (1 - fx) + channel(p10, shift) * fx;
    double bottom = channel(p01, shift) * (1 - fx) + channel(p11, shift) * fx;
    result |= uint32(std::lround(top * (1 - fy) + bottom * fy)) << shift;
  }
  return result;
}

void drawContent(const StandInVisual& visual, const Affine& world, uint32 opacity, bool linear, Layer& layer,
                 const Pass& pass) {
  IStandInObject* content = visual.content();
  if (!content || opacity == 0) return;
  const TiledImage* image = nullptr;
  bool ignoreAlpha = false;
  if (content->standInKind() == StandInKind::surface) {
    auto* surface = static_cast<StandInSurface*>(content);
    image = &surface->image();
    ignoreAlpha = surface->ignoresAlpha();
  } else {
    // Content that is not a surface is taken to be a swap chain, so a further kind would need its
    // own branch before this cast.
    auto* swapChain = static_cast<StandInSwapChain*>(content);
    image = &swapChain->presentedImage();
    ignoreAlpha = swapChain->ignoresAlpha();
  }
  uint32 width = image->width(), height = image->height();
  Affine inverse;
  if (width == 0 || height == 0 || !world.finite() || !world.invert(inverse) || !inverse.finite()) return;

  // The bounding box of the four mapped corners limits the pixels visited, also under rotation or
  // mirroring.
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (double cx : {0.0, double(width)})
    for (double cy : {0.0, double(height)}) {
      double x, y;
      world.map(cx, cy, x, y);
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  // Clamped in floating point first: offsets and scales may be far beyond
  // the frame (or beyond any integer).
  auto span = [](double low, double high, uint32 limit, int64& first, int64& end) {
    // Rounding outwards keeps partly covered pixels: -3.2 to 5.1 becomes 0 to 6.
    first = int64(std::clamp(std::floor(low), 0.0, double(limit)));
    end = int64(std::clamp(std::ceil(high), 0.0, double(limit)));
  };
  int64 x0, x1, y0, y1;
  span(left, right, layer.width, x0, x1);
  span(top, bottom, layer.height, y0, y1);

  TiledImage::Reader reader(*image);
  for (int64 y = y0; y < y1; ++y) {
    for (int64 x = x0; x < x1; ++x) {
      double px = double(x) + 0.5, py = double(y) + 0.5, u, v;
      inverse.map(px, py, u, v);
      // The box of a rotated image also holds points outside the image. Skipping them here also
      // keeps the conversions to unsigned below in range.
      if (u < 0 || v < 0 || u >= width || v >= height) continue;
      if (!pass.clips.empty() && !insideClips(pass, px, py)) continue;
      uint32 texel = linear ? sampleLinear(reader, u, v, width, height) : reader.pixel(uint32(u), uint32(v));
      // Alpha is forced before blending, so opacity can still fade the content.
      if (ignoreAlpha) texel |= 0xff000000u;
      blend(layer.pixels[size_t(y) * layer.width + size_t(x)], texel, opacity);
    }
  }
}

void drawVisual(const StandInVisual& visual, const Affine& parent, double opacityFactor, bool inheritedLinear,
                bool inheritedLayered, Layer& layer, Pass& pass) {
  if (!visual.visible) return;
  double opacity = std::clamp(double(visual.opacity.at(pass.now)), 0.0, 1.0);
  Affine offset;
  offset.e = visual.offsetX.at(pass.now);
  offset.f = visual.offsetY.at(pass.now);
  const D2D_MATRIX_3X2_F& m = visual.transform;
  // The offset comes before the visual's own transform, so that transform scales and rotates the
  // offset too.
  Affine world = offset.then(Affine{m._11, m._12, m._21, m._22, m._31, m._32}).then(parent);
  if (opacity <= 0) return;

  bool linear = visual.interpolation == DCOMPOSITION_BITMAP_INTERPOLATION_MODE_INHERIT
                    ? inheritedLinear
                    : visual.interpolation == DCOMPOSITION_BITMAP_INTERPOLATION_MODE_LINEAR;
  bool layered = visual.opacityMode == DCOMPOSITION_OPACITY_MODE_INHERIT
                     ? inheritedLayered
                     : visual.opacityMode == DCOMPOSITION_OPACITY_MODE_LAYER;

  size_t clipCount = pass.clips.size();
  // The clip goes on the stack before any drawing, so it binds the visual's own content as well as
  // its children. If the matrix has no inverse the visual covers no area, and the subtree is
  // skipped before anything is pushed.
  if (visual.clipped) {
    Clip clip;
    if (!world.invert(clip.toLocal)) return;
    clip.rect = visual.clip;
    pass.clips.push_back(clip);
  }

  // Fading the children one by one would let overlapped ones show through each other. A visual
  // without children has a single picture, so it needs no extra buffer.
  if (layered && opacity < 1 && !visual.children().empty()) {
    // The subtree is flattened first and faded as one picture.
    std::vector<uint32> pixels;
    try {
      pixels.assign(size_t(layer.width) * layer.height, 0);
    } catch (const std::bad_alloc&) {
      pass.clips.resize(clipCount);
      return;
    }
    Layer group = {layer.width, layer.height, pixels.data()};
    // Inside the group everything is drawn at full strength. The visual's opacity and the factor
    // from above are applied once, when the group is blended into the layer.
    drawContent(visual, world, 256, linear, group, pass);
    for (const StandInVisual* child : visual.children())
      drawVisual(*child, world, 1, linear, layered, group, pass);
    uint32 scale = opacityScale(opacity * opacityFactor);
    for (size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i]) blend(layer.pixels[i], pixels[i], scale);
  } else {
    // Without a group the factors multiply down the tree: 0.5 under 0.5 draws at 0.25.
    double combined = opacity * opacityFactor;
    drawContent(visual, world, opacityScale(combined), linear, layer, pass);
    for (const StandInVisual* child : visual.children())
      drawVisual(*child, world, combined, linear, layered, layer, pass);
  }
  // Removes this visual's clip, so that its siblings are not cut by it.
  pass.clips.resize(clipCount);
}

}  // namespace

void composeVisualTree(StandInVisual* root, double now, ComposedFrame& frame) {
  if (!root || frame.width == 0 || frame.height == 0) return;
  Layer layer = {frame.width, frame.height, frame.pixels.data()};
  Pass pass = {now, {}};
  // Visuals that inherit all the way up to the root get linear sampling and layer opacity.
  drawVisual(*root, Affine(), 1, true, true, layer, pass);
}

}  // namespace Platform
}  // namespace Malvor
