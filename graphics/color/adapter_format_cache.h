// The texture formats proven per GPU adapter: drivers report formats they
// then render wrongly, so each adapter's video formats are drawn once as a
// test pattern and read back, and only those that come back right are used.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/texture.h"

#include <d2d1_1.h>
#include <dxgi.h>

#include <mutex>
#include <optional>
#include <vector>

namespace Malvor {
namespace Graphics {

// One per process, made on first use and destroyed at unload. Lookups and
// stores hold the mutex; two threads may probe one new adapter at once, and
// the first to store wins. Results never expire.
class AdapterFormatCache {
 public:
  static AdapterFormatCache& instance();

  // The adapter's identifier (zero when it cannot be read), probing the
  // adapter's formats first when it has no entry yet.
  LUID probe(ID2D1Device* d2dDevice, IDXGIDevice* dxgiDevice);
  // True when the adapter has an entry whose list is empty (its probe proved
  // nothing); false for adapters without an entry.
  bool isEmpty(LUID adapter);
  // True when the adapter's probe stored a list (empty or not).
  bool hasEntry(LUID adapter);
  // requested when the adapter's proven list (or the candidate list for an
  // adapter without an entry) holds it, else fallback when that is listed,
  // else 3 (B8G8R8A8); 3 for an empty list.
  uint32 pick(uint32 requested, uint32 fallback, LUID adapter);
  // True only when the adapter's probe drew the storage format right: the
  // fallback of pick proves nothing, nor does an adapter without an entry.
  bool proves(uint32 storageCode, LUID adapter);

  // Adds an entry for the adapter unless it has one by now.
  void store(LUID adapter, std::vector<uint32> formats);
  // The candidate public format codes, in the order they are probed.
  static const std::vector<uint32>& candidates();

  // Draws the candidates through a texture draw device on the Direct2D
  // device and answers the storage formats of those that came back right,
  // in candidate order (empty when none did). No answer, so that nothing is
  // stored, when there are more than 32 candidates or no texture draw device
  // can be made.
  static std::optional<std::vector<uint32>> probeFormats(ID2D1Device* d2dDevice, IUnknown* device,
                                                         const std::vector<uint32>& candidates);
  // Draws the i-th texture into cell i (64 x 64 pixels from x = 64 i) of the
  // device's own texture over a grey fill, copies the result into readable
  // (a CPU-readable texture of the device's size) and answers formats[i] of
  // every texture whose cell came back white above and black below, in
  // order; empty when the pass or the read-back fails.
  static std::vector<uint32> renderProbe(ID2DTextureDrawDevice* device, IDrawDeviceTextureV2::ITexture* readable,
                                         const std::vector<IPtr<IDrawDeviceTextureV2::ITexture>>& textures,
                                         const std::vector<uint32>& formats);
  // Whether count pixels (BGRA bytes) equal the 4-byte expected value,
  // every byte compared without its lowest bit.
  static bool samePixels(const uint8* pixels, uint32 count, const uint8 expected[4]);

 private:
  struct Entry {
    LUID adapter;
    std::vector<uint32> formats;
  };

  AdapterFormatCache() = default;
  const Entry* find(LUID adapter) const;

  std::mutex mutex;
  std::vector<Entry> entries;
};

}  // namespace Graphics
}  // namespace Malvor
