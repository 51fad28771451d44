/*
 * Checks how texture formats are proven for a graphics adapter and how one is then chosen. A probe
 * draws with candidate formats and lists those that come back right. The cache keeps the first
 * list stored for each adapter, and pick chooses from it. Since the cache is one shared instance,
 * the plain tests store lists under made-up adapter identifiers, while the fixture tests probe a
 * real Direct2D device. The last test hands prepared textures to the rendering step itself, so
 * that a failing cell can be shown as well.
 */
#include "graphics/color/adapter_format_cache.h"
#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/d2d/d2d_factory.h"
#include "graphics/d2d/d2d_texture_draw_device.h"

#include "tests/graphics/color/texture_fixture.h"

#include <gtest/gtest.h>

#include <dxgi.h>

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// Adapter identifiers no real adapter has, one per test.
LUID madeUpAdapter(LONG which) { return LUID{0xFEED0000u + DWORD(which), 0x7EADBEEF}; }

// Adds access to the DXGI side of the fixture's device.
class FormatProbeTest : public TextureTest {
 protected:
  // Reads the identifier straight from DXGI, as an independent value to hold against the one probe
  // returns.
  LUID realAdapter() {
    Microsoft::WRL::ComPtr<IDXGIDevice> dxgiDevice;
    Microsoft::WRL::ComPtr<IDXGIAdapter> adapter;
    DXGI_ADAPTER_DESC desc{};
    EXPECT_HRESULT_SUCCEEDED(device.As(&dxgiDevice));
    EXPECT_HRESULT_SUCCEEDED(dxgiDevice->GetAdapter(&adapter));
    EXPECT_HRESULT_SUCCEEDED(adapter->GetDesc(&desc));
    return desc.AdapterLuid;
  }
  // The pointer returned is not counted for the caller. The member below holds the reference, so
  // it stays valid while the fixture lives.
  IDXGIDevice* dxgi() {
    device.As(&dxgiDevice);
    return dxgiDevice.Get();
  }
  Microsoft::WRL::ComPtr<IDXGIDevice> dxgiDevice;
};

}  // namespace

TEST(AdapterFormatCache, PicksTheRequestedThenTheFallbackThenBgra) {
  AdapterFormatCache& cache = AdapterFormatCache::instance();
  // Entries outlast the test that made them and the first one stays, so a number used twice would
  // meet the other test's list.
  LUID adapter = madeUpAdapter(1);
  cache.store(adapter, {3, 11});
  EXPECT_FALSE(cache.isEmpty(adapter));
  // 14 is not in the list, so the fallback 11 is taken. On the next line neither 14 nor 12 is
  // listed and the answer is 3.
  EXPECT_EQ(11u, cache.pick(14, 11, adapter));
  EXPECT_EQ(3u, cache.pick(14, 12, adapter));
  EXPECT_EQ(11u, cache.pick(11, 3, adapter));
  // The first store wins.
  cache.store(adapter, {14});
  EXPECT_EQ(11u, cache.pick(14, 11, adapter));
}

TEST(AdapterFormatCache, AnAdapterWhoseProbeProvedNothingIsEmpty) {
  AdapterFormatCache& cache = AdapterFormatCache::instance();
  LUID adapter = madeUpAdapter(2);
  // An empty list is still an entry: the probe ran and proved nothing. isEmpty is true here, yet
  // false for an adapter without any entry, as the next test shows.
  cache.store(adapter, {});
  EXPECT_TRUE(cache.isEmpty(adapter));
  // pick has an answer even now: 3, the last resort.
  EXPECT_EQ(3u, cache.pick(6, 10, adapter));
}

TEST(AdapterFormatCache, AnAdapterWithoutEntryPicksFromTheCandidates) {
  AdapterFormatCache& cache = AdapterFormatCache::instance();
  LUID adapter = madeUpAdapter(3);
  EXPECT_FALSE(cache.isEmpty(adapter));
  EXPECT_EQ((std::vector<uint32>{3, 6, 10, 11, 4, 14}), AdapterFormatCache::candidates());
  // Without an entry the candidates stand in for the proven list: 6 is among them, 15 is not but
  // its fallback 14 is, and with 15 and 16 the answer is 3.
  EXPECT_EQ(6u, cache.pick(6, 3, adapter));
  EXPECT_EQ(14u, cache.pick(15, 14, adapter));
  EXPECT_EQ(3u, cache.pick(15, 16, adapter));
}

TEST(AdapterFormatCache, OnlyAStoredListProvesAFormat) {
  AdapterFormatCache& cache = AdapterFormatCache::instance();
  LUID adapter = madeUpAdapter(4);
  EXPECT_FALSE(cache.hasEntry(adapter));
  // Stricter than pick: being a candidate is no proof, so without an entry the answer is false for
  // 3 and 6 alike.
  EXPECT_FALSE(cache.proves(3, adapter));
  EXPECT_FALSE(cache.proves(6, adapter));
  cache.store(adapter, {6, 10});
  EXPECT_TRUE(cache.hasEntry(adapter));
  EXPECT_TRUE(cache.proves(6, adapter));
  EXPECT_TRUE(cache.proves(10, adapter));
  // pick falls back to 3, which the probe never proved.
  EXPECT_EQ(3u, cache.pick(3, 3, adapter));
  EXPECT_FALSE(cache.proves(3, adapter));
  EXPECT_FALSE(cache.proves(4, adapter));  // a public code, never a storage one
}

TEST(AdapterFormatCache, SamePixelsIgnoresTheLowestBitOfEveryByte) {
  const uint8 white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Two pixels whose bytes are 0xFE or 0xFF, which differ from white in the lowest bit at most.
  const uint8 nearly[8] = {0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE};
  // 0xFD differs from 0xFF in the second bit, which does count. It opens the second pixel, so
  // comparing a single pixel still succeeds.
  const uint8 off[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(AdapterFormatCache::samePixels(nearly, 2, white));
  EXPECT_FALSE(AdapterFormatCache::samePixels(off, 2, white));
  EXPECT_TRUE(AdapterFormatCache::samePixels(off, 1, white));
}

TEST_F(FormatProbeTest, BgraTexturesDrawnRightAreProven) {
  EXPECT_EQ((std::vector<uint32>{3}), AdapterFormatCache::probeFormats(d2dDevice.Get(), device.Get(), {3}));
  // Format 0 is reported as 3, the format it was tested as, so the result can hold the same number
  // twice.
  EXPECT_EQ((std::vector<uint32>{3, 3}), AdapterFormatCache::probeFormats(d2dDevice.Get(), device.Get(), {0, 3}));
}

TEST_F(FormatProbeTest, TooManyCandidatesOrNoDeviceProbeNothing) {
  std::vector<uint32> many(33, 3);
  // nullopt means that the probe did not run, here because of 33 candidates and below because of a
  // missing device. An empty list means that it ran and proved nothing, as for 12 or for no
  // candidates.
  EXPECT_EQ(std::nullopt, AdapterFormatCache::probeFormats(d2dDevice.Get(), device.Get(), many));
  EXPECT_EQ(std::nullopt, AdapterFormatCache::probeFormats(d2dDevice.Get(), nullptr, {3}));
  EXPECT_EQ(std::vector<uint32>{}, AdapterFormatCache::probeFormats(d2dDevice.Get(), device.Get(), {12}));
  EXPECT_EQ(std::vector<uint32>{}, AdapterFormatCache::probeFormats(d2dDevice.Get(), device.Get(), {}));
}

TEST_F(FormatProbeTest, AnAdapterIsProbedOnceAndAnswersItsIdentifier) {
  AdapterFormatCache& cache = AdapterFormatCache::instance();
  LUID adapter = cache.probe(d2dDevice.Get(), dxgi());
  LUID expected = realAdapter();
  EXPECT_EQ(expected.LowPart, adapter.LowPart);
  EXPECT_EQ(expected.HighPart, adapter.HighPart);
  EXPECT_FALSE(cache.isEmpty(adapter));
  EXPECT_EQ(3u, cache.pick(3, 3, adapter));
  // A later store for the adapter changes nothing, nor does a second probe.
  cache.store(adapter, {99});
  cache.probe(d2dDevice.Get(), dxgi());
  // Had the list {99} been accepted, pick would answer 99. The 3 shows that the probed list is
  // still in place.
  EXPECT_EQ(3u, cache.pick(99, 99, adapter));
}

TEST_F(FormatProbeTest, FormatSupportAnswersEachQuery) {
  // The last argument selects the question asked about the format. 7 and 0 are not known questions
  // and get S_FALSE, whereas a missing device gives E_NOINTERFACE.
  EXPECT_EQ(S_OK, checkTextureFormatSupport(d2dDevice.Get(), device.Get(), 3, 3));
  EXPECT_EQ(E_NOINTERFACE, checkTextureFormatSupport(d2dDevice.Get(), nullptr, 3, 3));
  EXPECT_EQ(S_FALSE, checkTextureFormatSupport(d2dDevice.Get(), device.Get(), 3, 7));
  EXPECT_EQ(S_FALSE, checkTextureFormatSupport(d2dDevice.Get(), device.Get(), 3, 0));
  // This answer depends on the device, so the expected value is asked from Direct2D for the DXGI
  // format that belongs to 3.
  EXPECT_EQ(d2dContext->IsDxgiFormatSupported(DXGI_FORMAT_B8G8R8A8_UNORM) ? S_OK : S_FALSE,
            checkTextureFormatSupport(d2dDevice.Get(), device.Get(), 3, 1));
  EXPECT_EQ(E_NOINTERFACE, checkTextureFormatSupport(nullptr, device.Get(), 3, 1));
  EXPECT_EQ(S_OK, checkTextureFormatSupport(d2dDevice.Get(), device.Get(), 3, 2));
  // Same outcome as in the probe test above, where 12 proved nothing.
  EXPECT_EQ(S_FALSE, checkTextureFormatSupport(d2dDevice.Get(), device.Get(), 12, 2));
}

TEST(TextureFactory, TheDirect2DFactoryMakesTextureDevicesAndChecksFormats) {
  IPtr<D2DFactory> factory(new D2DFactory);
  ASSERT_NE(nullptr, factory->gpuContext());
  IPtr<IFactoryDirect2DTextures> textures = QueryPtr<IFactoryDirect2DTextures>(static_cast<IFactory2*>(factory.get()));
  ASSERT_TRUE(textures);
  Geometry::VSize<int32> size{16, 16};
  // A drawing device is refused for format 6, although the same factory reports 6 as supported for
  // textures further down.
  EXPECT_EQ(nullptr, textures->createTextureDrawDevice(&size, 6, false));
  IPtr<ID2DTextureDrawDevice> device(textures->createTextureDrawDevice(&size, 3, false));
  ASSERT_TRUE(device);
  EXPECT_NE(nullptr, device->getDrawDevice());
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(3, 3));
  EXPECT_EQ(S_FALSE, textures->checkTextureFormatSupport(3, 7));
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(3, 2));
  // Drawn right through the YCbCr conversion, so proven.
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(6, 2));
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(14, 2));
  // Public codes answer for the storage format they map onto: 4 is proven as 10.
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(4, 2));
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(0, 2));
  EXPECT_EQ(S_OK, textures->checkTextureFormatSupport(40, 2));
}

namespace {

// A CPU-writable B8G8R8A8 cell: rows above the middle `top`, the rest `bottom`.
IPtr<IDrawDeviceTextureV2::ITexture> cellTexture(ID2DTextureDrawDevice* device, uint32 top, uint32 bottom) {
  Geometry::VSize<int32> size{64, 64};
  // The CPU has to fill the pixels, so the texture is created writable for it.
  IPtr<IDrawDeviceTextureV2::ITexture> texture(device->createTexture(&size, kTextureCpuWrite));
  PlaneData plane;
  // An empty pointer tells the caller that creating or locking failed. The test asserts on it
  // before drawing.
  if (!texture || texture->lock(&plane, 1, true) != S_OK) return {};
  // Rows are addressed through rowPitch, which may be larger than width * 4. With a height of 64,
  // rows 0 to 32 get top and rows 33 to 63 get bottom, so the middle row belongs to the upper
  // part.
  for (uint32 y = 0; y < plane.height; ++y)
    for (uint32 x = 0; x < plane.width; ++x)
      std::memcpy(plane.data + y * plane.rowPitch + x * 4, y <= plane.height / 2 ? &top : &bottom, 4);
  // The lock ends before the texture is handed out for drawing.
  texture->unlock();
  return texture;
}

}  // namespace

TEST_F(FormatProbeTest, TheRenderedProbePassesOnlyCellsThatComeBackWhiteAboveAndBlackBelow) {
  // 128 by 64 leaves room for two cells of 64 by 64.
  Geometry::VSize<int32> size{128, 64};
  IPtr<ID2DTextureDrawDevice> drawing(D2DTextureDrawDevice::create(d2dDevice.Get(), device.Get(), &size, 3, false));
  ASSERT_TRUE(drawing);
  IPtr<IDrawDeviceTextureV2::ITexture> readable(drawing->createTexture(&size, kTextureCpuRead));
  ASSERT_TRUE(readable);
  // The first cell is white above and opaque black below, as the probe demands. The second is
  // white throughout and must fail in its lower half.
  std::vector<IPtr<IDrawDeviceTextureV2::ITexture>> cells = {cellTexture(drawing.get(), 0xFFFFFFFF, 0xFF000000),
                                                              cellTexture(drawing.get(), 0xFFFFFFFF, 0xFFFFFFFF)};
  ASSERT_TRUE(cells[0] && cells[1]);
  // The last list gives one number per cell, and the numbers of the passing cells are returned. 15
  // is a mere label here; both textures have the same format.
  EXPECT_EQ((std::vector<uint32>{3}), AdapterFormatCache::renderProbe(drawing.get(), readable.get(), cells, {3, 15}));
  // With the cells exchanged the second one passes, so its number 16 comes back. This shows that
  // results follow the position.
  std::vector<IPtr<IDrawDeviceTextureV2::ITexture>> swapped = {cells[1], cells[0]};
  EXPECT_EQ((std::vector<uint32>{16}),
            AdapterFormatCache::renderProbe(drawing.get(), readable.get(), swapped, {15, 16}));
  // Records that do not match the cells, or cells beyond the readable texture, prove nothing.
  EXPECT_EQ(std::vector<uint32>{}, AdapterFormatCache::renderProbe(drawing.get(), readable.get(), cells, {3}));
  // Wide enough for one cell. The second would lie outside, and then not even the first is
  // reported.
  Geometry::VSize<int32> narrow{64, 64};
  IPtr<IDrawDeviceTextureV2::ITexture> small(drawing->createTexture(&narrow, kTextureCpuRead));
  ASSERT_TRUE(small);
  EXPECT_EQ(std::vector<uint32>{}, AdapterFormatCache::renderProbe(drawing.get(), small.get(), cells, {3, 3}));
  // Without a texture to read back from, nothing can be proven either.
  EXPECT_EQ(std::vector<uint32>{}, AdapterFormatCache::renderProbe(drawing.get(), nullptr, cells, {3, 3}));
}
