/*
 * Finds out which texture formats a GPU really draws correctly and remembers the answer per
 * adapter. probe() reads the adapter's LUID and, when no entry exists, has probeFormats() fill one
 * small texture per candidate with a white and black pattern; renderProbe() draws them side by
 * side, reads the result back and keeps the formats whose cells match. store() adds that list to
 * the entries, which the lookups read under the same mutex. Until an adapter has an entry, pick()
 * chooses from the unproven candidate list.
 */
#include "graphics/color/adapter_format_cache.h"

#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/d2d/d2d_texture_draw_device.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/graphicstypes.h"

#include <wrl/client.h>

#include <cstring>
#include <new>
#include <utility>

namespace Malvor {
namespace Graphics {

namespace {

using Microsoft::WRL::ComPtr;
using ITexture = IDrawDeviceTextureV2::ITexture;

// Edge of a candidate's square cell in pixels. It is a multiple of 8 because fillPlanes() writes
// whole groups of 8 elements.
constexpr int32 kCell = 64;
// At 64 pixels a cell, 32 candidates make the probe texture 2048 pixels wide.
constexpr size_t kMaxCandidates = 32;
constexpr uint32 kFallbackFormat = 3;

// The order here is the order of the cells and of the proven list. Code 4 has no entry in
// kPatterns, so it takes part only if its texture description names a storage format that has one.
std::vector<uint32> initDefaultProbeFormats() { return {3, 6, 10, 11, 4, 14}; }

// The candidates, built at load.
const std::vector<uint32> defaultProbeFormats = initDefaultProbeFormats();

// The 8-byte values a plane's rows repeat, above and below the middle.
struct PlanePattern {
  uint8 top[8];
  uint8 bottom[8];
  // Compared with the locked plane's bytesPerPixel, so a texture with another layout is turned
  // down instead of filled wrongly.
  uint32 elementBytes;
};

struct FormatPattern {
  uint32 storageFormat;
  uint32 planeCount;
  PlanePattern planes[2];
};

// White above, opaque black below: in B8G8R8A8, in 8-bit limited-range
// Y'CbCr and in 10-bit Y'CbCr with Y in the lowest 10 bits.
constexpr PlanePattern kLumaPattern = {{0xEB, 0xEB, 0xEB, 0xEB, 0xEB, 0xEB, 0xEB, 0xEB},
                                       {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
                                       1};
// Chroma is the same in both halves; the luma plane alone tells white from black.
constexpr PlanePattern kChromaPattern = {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
                                         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
                                         2};
constexpr FormatPattern kPatterns[] = {
    {3,
     1,
     {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}, 4}}},
    {6, 2, {kLumaPattern, kChromaPattern}},
    {10, 2, {kLumaPattern, kChromaPattern}},
    {11, 2, {kLumaPattern, kChromaPattern}},
    {14,
     1,
     {{{0xAC, 0x03, 0x08, 0xE0, 0xAC, 0x03, 0x08, 0xE0}, {0x40, 0x00, 0x08, 0xE0, 0x40, 0x00, 0x08, 0xE0}, 4}}},
};

constexpr uint8 kWhite[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8 kBlack[4] = {0x00, 0x00, 0x00, 0xFF};

const FormatPattern* patternFor(uint32 storageFormat) {
  for (const FormatPattern& pattern : kPatterns)
    if (pattern.storageFormat == storageFormat) return &pattern;
  return nullptr;
}

bool sameLuid(LUID a, LUID b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }

// Fills the locked planes with the pattern; false when the texture does not
// fit it.
bool fillPlanes(const FormatPattern& pattern, PlaneData* planes, uint32 count) {
  // All planes are checked before the first write, so a texture that does not fit is left
  // untouched.
  if (count != pattern.planeCount) return false;
  for (uint32 i = 0; i < count; ++i) {
    const PlanePattern& plane = pattern.planes[i];
    if (planes[i].bytesPerPixel != plane.elementBytes) return false;
  }
  for (uint32 i = 0; i < count; ++i) {
    const PlaneData& plane = planes[i];
    const PlanePattern& values = pattern.planes[i];
    // Rounded down to whole groups of 8 elements: 64 elements of 4 bytes give 256 bytes, and a
    // width of 20 would fill 16 and leave the last 4 columns alone.
    size_t rowBytes = size_t(plane.width / 8 * 8) * plane.bytesPerPixel;
    for (uint32 row = 0; row < plane.height; ++row) {
      // The middle row counts as top: with 64 rows, 0 to 32 are white and 33 to 63 black.
      // renderProbe() samples rows 16 and 48, well away from the change.
      const uint8* value = row <= plane.height / 2 ? values.top : values.bottom;
      uint8* at = plane.data + size_t(row) * plane.rowPitch;
      for (size_t byte = 0; byte + 8 <= rowBytes; byte += 8) std::memcpy(at + byte, value, 8);
    }
  }
  return true;
}

// A CPU-writable texture of the candidate, filled with its pattern, or null.
IPtr<ITexture> makePatternTexture(IDrawDeviceTextureV2* drawing, uint32 candidate) {
  TextureDescription description;
  if (drawing->checkTextureFormat(kCell, kCell, candidate, kTextureCpuWrite, &description) != S_OK) return {};
  ITexture* made = nullptr;
  if (drawing->createTexture(&description, &made) != S_OK) return {};
  IPtr<ITexture> texture(made);
  // Looked up by the format in the description, not by the candidate code, since the bytes written
  // must suit the storage the texture really has.
  const FormatPattern* pattern = patternFor(description.format);
  uint32 planeCount = texture->getPlaneCount();
  // Checked before the lock because planes has room for two.
  if (!pattern || planeCount > 2) return {};
  PlaneData planes[2];
  if (texture->lock(planes, int32(planeCount), true) != S_OK) return {};
  bool filled = fillPlanes(*pattern, planes, planeCount);
  // Unlocked before the result is judged, so a rejected texture is not left locked.
  texture->unlock();
  return filled ? texture : IPtr<ITexture>();
}

}  // namespace

AdapterFormatCache& AdapterFormatCache::instance() {
  static AdapterFormatCache cache;
  return cache;
}

const std::vector<uint32>& AdapterFormatCache::candidates() { return defaultProbeFormats; }

// Takes no lock itself: callers hold the mutex and must keep it while they use the pointer,
// because a later push_back may move the entries.
const AdapterFormatCache::Entry* AdapterFormatCache::find(LUID adapter) const {
  for (const Entry& entry : entries)
    if (sameLuid(entry.adapter, adapter)) return &entry;
  return nullptr;
}

LUID AdapterFormatCache::probe(ID2D1Device* d2dDevice, IDXGIDevice* dxgiDevice) {
  // Stays zero when the adapter cannot be read; the probe still runs and its result is then stored
  // under the zero LUID.
  LUID adapter{};
  ComPtr<IDXGIAdapter> dxgiAdapter;
  DXGI_ADAPTER_DESC desc{};
  if (dxgiDevice && SUCCEEDED(dxgiDevice->GetAdapter(&dxgiAdapter)) && SUCCEEDED(dxgiAdapter->GetDesc(&desc)))
    adapter = desc.AdapterLuid;
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (find(adapter)) return adapter;
  }
  // Probing draws on the GPU: other adapters' lookups must not wait for it.
  try {
    std::optional<std::vector<uint32>> proven = probeFormats(d2dDevice, dxgiDevice, candidates());
    // An empty list is stored as a result, whereas no answer stores nothing and the next call
    // probes again.
    if (proven) store(adapter, std::move(*proven));
  } catch (const std::bad_alloc&) {
    // Out of memory nothing is stored, as when no probe could be drawn.
  }
  return adapter;
}

void AdapterFormatCache::store(LUID adapter, std::vector<uint32> formats) {
  std::lock_guard<std::mutex> guard(mutex);
  // The mutex was free during the drawing, so another thread may have stored first. Checking and
  // adding under one lock keeps a single entry per adapter.
  if (!find(adapter)) entries.push_back({adapter, std::move(formats)});
}

bool AdapterFormatCache::isEmpty(LUID adapter) {
  std::lock_guard<std::mutex> guard(mutex);
  const Entry* entry = find(adapter);
  return entry && entry->formats.empty();
}

bool AdapterFormatCache::hasEntry(LUID adapter) {
  std::lock_guard<std::mutex> guard(mutex);
  return find(adapter) != nullptr;
}

uint32 AdapterFormatCache::pick(uint32 requested, uint32 fallback, LUID adapter) {
  std::lock_guard<std::mutex> guard(mutex);
  const Entry* entry = find(adapter);
  // Refers to the stored vector without copying it, so the lock has to last until the answer is
  // found. With a list of 3 and 10, requesting 11 with fallback 10 gives 10, and with fallback 6
  // gives 3.
  const std::vector<uint32>& list = entry ? entry->formats : candidates();
  auto listed = [&list](uint32 code) {
    for (uint32 format : list)
      if (format == code) return true;
    return false;
  };
  if (list.empty()) return kFallbackFormat;
  if (listed(requested)) return requested;
  if (listed(fallback)) return fallback;
  return kFallbackFormat;
}

bool AdapterFormatCache::proves(uint32 storageCode, LUID adapter) {
  std::lock_guard<std::mutex> guard(mutex);
  const Entry* entry = find(adapter);
  if (!entry) return false;
  for (uint32 format : entry->formats)
    if (format == storageCode) return true;
  return false;
}

// Setting the lowest bit on both sides makes 0xFE match 0xFF and 0x01 match 0x00, while 0x02 still
// differs from 0x00. A count of zero matches.
bool AdapterFormatCache::samePixels(const uint8* pixels, uint32 count, const uint8 expected[4]) {
  for (uint32 i = 0; i < count; ++i)
    for (uint32 byte = 0; byte < 4; ++byte)
      if ((pixels[i * 4 + byte] | 1) != (expected[byte] | 1)) return false;
  return true;
}

std::optional<std::vector<uint32>> AdapterFormatCache::probeFormats(ID2D1Device* d2dDevice, IUnknown* device,
                                                                    const std::vector<uint32>& candidates) {
  if (candidates.size() > kMaxCandidates) return std::nullopt;
  std::vector<uint32> proven;
  const int32 width = kCell * int32(candidates.size());
  const Geometry::VSize<int32> size{width, kCell};
  IPtr<ID2DTextureDrawDevice> device2d(D2DTextureDrawDevice::create(d2dDevice, device, &size, 3, false));
  if (!device2d) return std::nullopt;
  IPtr<ITexture> readable(device2d->createTexture(&size, kTextureCpuRead));
  // From here on a failure answers an empty list instead of no answer, so probe() stores it and
  // does not try this adapter again.
  if (!readable) return proven;
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(device2d->getDrawDevice());
  if (!textures) return proven;

  // The storage format of every candidate that got a texture, in order.
  std::vector<IPtr<ITexture>> drawn;
  // Runs parallel to drawn, and renderProbe() pairs the two by index. A skipped candidate leaves
  // no empty cell: if the second is refused, the third is drawn in cell 1.
  std::vector<uint32> drawnFormats;
  for (uint32 candidate : candidates) {
    IPtr<ITexture> texture = makePatternTexture(textures.get(), candidate);
    if (!texture) continue;
    TextureDescription description;
    texture->getDescription(&description);
    drawnFormats.push_back(description.format);
    drawn.push_back(std::move(texture));
  }
  if (drawn.empty()) return proven;
  return renderProbe(device2d.get(), readable.get(), drawn, drawnFormats);
}

std::vector<uint32> AdapterFormatCache::renderProbe(ID2DTextureDrawDevice* device, ITexture* readable,
                                                    const std::vector<IPtr<ITexture>>& drawn,
                                                    const std::vector<uint32>& formats) {
  std::vector<uint32> proven;
  if (!device || !readable || drawn.size() != formats.size()) return proven;
  IDrawDevice* drawing = device->getDrawDevice();
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawing);
  if (!textures) return proven;
  // The pass draws into the device's own GPU texture; endDraw copies the
  // result into the readable one, which cannot be a Direct2D target itself.
  TextureDescription target;
  // The description is read first, so a failure there returns before a pass has begun.
  if (readable->getDescription(&target) != S_OK || device->beginDraw(nullptr) != S_OK) return proven;
  // Grey matches neither white nor black, so a texture that draws nothing fails the comparison.
  drawing->setBrushColor(0xFF7F7F7F);
  drawing->drawRect({0, 0, double(target.width), double(target.height)}, kDrawFill);
  // `drawn` keeps the textures until Direct2D is done with them, after the pass.
  for (size_t i = 0; i < drawn.size(); ++i)
    textures->drawTexture(drawn[i].get(), {0, 0, double(kCell), double(kCell)},
                          {double(kCell) * double(i), 0, double(kCell), double(kCell)}, 1.0, nullptr, nullptr);
  if (device->endDraw(readable) != S_OK) return proven;

  PlaneData plane;
  if (readable->lock(&plane, 1, false) != S_OK) return proven;
  // Keeps the reads below inside the locked plane: they reach row 48 and the last cell's columns
  // at 4 bytes a pixel.
  if (plane.bytesPerPixel != 4 || plane.width < uint64(kCell) * drawn.size() || plane.height < uint32(kCell)) {
    readable->unlock();
    return proven;
  }
  // Rows 16 and 48, the middle of each half.
  const uint8* upper = plane.data + size_t(kCell / 4) * plane.rowPitch;
  const uint8* lower = plane.data + size_t(3 * kCell / 4) * plane.rowPitch;
  for (size_t i = 0; i < drawn.size(); ++i) {
    // Compares columns 2 to 61 of the cell and leaves out two at each side; for cell 1 that is x =
    // 66 to 125. Both rows must match, so a cell that is white all over is not proven.
    size_t x = size_t(kCell) * i + 2;
    if (samePixels(upper + x * 4, 60, kWhite) && samePixels(lower + x * 4, 60, kBlack))
      proven.push_back(formats[i]);
  }
  readable->unlock();
  return proven;
}

}  // namespace Graphics
}  // namespace Malvor
