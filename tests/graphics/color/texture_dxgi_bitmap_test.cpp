/*
 * Exercises the textures of the Direct3D 11 back end: creation, format checks, CPU locks, plane
 * copies, resource views and the lending of planes to Direct2D as bitmaps. A texture has one or
 * two planes and a usage that decides what it grants: write locks, read locks, or views for the
 * GPU. A CPU lock and a loan to Direct2D exclude each other, and each is undone by its own
 * counterpart, unlock or releaseD2DBitmaps. Pixel data makes a round trip by writePlanes into a
 * writable texture, copyTexture into a readable one, and readPlanes back into memory.
 */
#include "graphics/color/texture_dxgi_bitmap_impl.h"

#include "tests/graphics/color/texture_fixture.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using ITexture = IDrawDeviceTextureV2::ITexture;
using ITexture2 = IDrawDeviceTextureV2::ITexture2;

namespace {

// One row of the creation table. For a refused size or format, planes is 0 and is not looked at.
struct CreationCase {
  uint32 format;
  int32 width;
  int32 height;
  ResultCode expected;
  uint16 planes;
};

}  // namespace

TEST_F(TextureTest, CreationKeepsTheChromaAlignmentOfEachFormat) {
  // Format 6 needs an even width and height, format 10 an even width only, and format 11 takes odd
  // sizes; so 10 accepts 16 x 15 but not 15 x 16. Code 4 is refused although checkFormatSupport
  // maps it onto 10: create takes storage formats, not public codes.
  const CreationCase cases[] = {
      {3, 17, 9, S_OK, 1},         {15, 8, 8, S_OK, 1},         {16, 8, 8, S_OK, 1},
      {6, 16, 16, S_OK, 2},        {6, 17, 16, E_INVALIDARG, 0}, {6, 16, 15, E_INVALIDARG, 0},
      {10, 16, 15, S_OK, 2},       {10, 15, 16, E_INVALIDARG, 0}, {11, 15, 15, S_OK, 2},
      {14, 8, 8, S_OK, 1},         {17, 8, 8, S_OK, 1},         {4, 16, 16, E_INVALIDARG, 0},
      {0, 16, 16, E_INVALIDARG, 0}, {6, -2, 16, E_INVALIDARG, 0},
  };
  for (const CreationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
    int32 size[2] = {c.width, c.height};
    // Starts non-null, so the null expected after a refusal has to come from create itself.
    ITexture* made = reinterpret_cast<ITexture*>(1);
    EXPECT_EQ(c.expected, TextureDXGIBitmapImpl::create(device.Get(), size, c.format, kTextureCpuWrite, &made));
    IPtr<ITexture> texture(made);
    if (c.expected != S_OK) {
      EXPECT_EQ(nullptr, made);
      continue;
    }
    ASSERT_TRUE(texture);
    EXPECT_EQ(c.planes, texture->getPlaneCount());
    TextureDescription description;
    EXPECT_EQ(S_OK, texture->getDescription(&description));
    EXPECT_EQ(uint32(c.width), description.width);
    EXPECT_EQ(uint32(c.height), description.height);
    EXPECT_EQ(c.format, description.format);
    // Row pitches are multiples of 64 bytes: 17 pixels of 4 bytes need 68, which rounds up to 128.
    EXPECT_EQ(64u, description.pitchAlignment);
    EXPECT_EQ(0u, description.rowPitch % 64);
    EXPECT_EQ(1, description.flags);
    EXPECT_EQ(E_INVALIDARG, texture->getDescription(nullptr));
  }
}

TEST_F(TextureTest, CreationRefusesMissingArguments) {
  int32 size[2] = {8, 8};
  ITexture* made = nullptr;
  // Each call leaves out one argument, first the device, then the size, then the output, with the
  // others valid, so the refusal has a single cause.
  EXPECT_EQ(E_INVALIDARG, TextureDXGIBitmapImpl::create(nullptr, size, 3, kTextureCpuWrite, &made));
  EXPECT_EQ(E_INVALIDARG, TextureDXGIBitmapImpl::create(device.Get(), nullptr, 3, kTextureCpuWrite, &made));
  EXPECT_EQ(E_INVALIDARG, TextureDXGIBitmapImpl::create(device.Get(), size, 3, kTextureCpuWrite, nullptr));
  EXPECT_EQ(nullptr, made);
}

TEST_F(TextureTest, FormatCheckMapsPublicCodesOntoStorageFormats) {
  // Pairs of public code and storage format. Several codes share one storage format, for instance
  // 0 to 3 all end at 3. Each storage format also maps onto itself, so a checked description
  // passes a second check unchanged in format.
  const std::pair<uint32, uint32> accepted[] = {{0, 3},   {1, 3},   {2, 3},   {3, 3},   {4, 10}, {5, 10},
                                                {8, 10},  {10, 10}, {36, 10}, {6, 6},   {7, 6},  {9, 11},
                                                {11, 11}, {14, 14}, {17, 14}, {20, 14}, {34, 14}, {35, 14},
                                                {37, 14}, {54, 14}, {15, 15}, {16, 16}};
  for (auto [publicCode, storage] : accepted) {
    SCOPED_TRACE(publicCode);
    TextureDescription description;
    // The size 33 x 17 is odd both ways, yet it passes for every code in the table: the check
    // rounds a size that create would refuse.
    ASSERT_EQ(S_OK, TextureDXGIBitmapImpl::checkFormatSupport(device.Get(), 33, 17, publicCode, 0, &description));
    EXPECT_EQ(storage, description.format);
  }
  // 12, 13, 21 and 33 are gaps among the accepted codes; 55 and 1000 lie beyond 54, the highest
  // one.
  for (uint32 rejected : {12u, 13u, 21u, 33u, 55u, 1000u}) {
    TextureDescription description;
    EXPECT_EQ(E_INVALIDARG, TextureDXGIBitmapImpl::checkFormatSupport(device.Get(), 16, 16, rejected, 0, &description))
        << rejected;
  }
}

TEST_F(TextureTest, FormatCheckRoundsTheSizeDownToTheChromaAlignment) {
  TextureDescription description;
  // Chroma is halved both ways, so 33 x 17 becomes 32 x 16. At one byte per pixel a row of plane 0
  // takes 32 bytes, which the alignment raises to 64.
  ASSERT_EQ(S_OK, TextureDXGIBitmapImpl::checkFormatSupport(device.Get(), 33, 17, 6, 0, &description));
  EXPECT_EQ(32u, description.width);
  EXPECT_EQ(16u, description.height);
  EXPECT_EQ(64u, description.rowPitch);
  // Code 4 maps onto format 10, which halves chroma across but not down: the width is rounded to
  // 32 and all 17 rows stay.
  ASSERT_EQ(S_OK, TextureDXGIBitmapImpl::checkFormatSupport(device.Get(), 33, 17, 4, 0, &description));
  EXPECT_EQ(32u, description.width);
  EXPECT_EQ(17u, description.height);
  // With no subsampled plane the size stays as asked; 17 * 4 = 68 bytes go up to the next multiple
  // of 64, which is 128.
  ASSERT_EQ(S_OK, TextureDXGIBitmapImpl::checkFormatSupport(device.Get(), 17, 5, 3, 0, &description));
  EXPECT_EQ(17u, description.width);
  EXPECT_EQ(128u, description.rowPitch);
  EXPECT_EQ(64u, description.pitchAlignment);
  EXPECT_EQ(1, description.flags);
  EXPECT_FLOAT_EQ(1.0f, description.scaleX);
  EXPECT_FLOAT_EQ(1.0f, description.scaleY);
  // Rounding this width up to a multiple of 64 would already overflow 32 bits, so it has to be
  // refused rather than wrapped to a small pitch.
  EXPECT_EQ(E_INVALIDARG, TextureDXGIBitmapImpl::checkFormatSupport(device.Get(), 0xFFFFFFFF, 8, 15, 0, &description));
}

TEST_F(TextureTest, DirectTwoDFormatSupportIsAskedOfTheContext) {
  // Wine's Direct2D denies every format here; the answer follows the context.
  for (auto [storage, plane0] : {std::pair{3u, DXGI_FORMAT_B8G8R8A8_UNORM}, std::pair{6u, DXGI_FORMAT_R8_UNORM},
                                 std::pair{14u, DXGI_FORMAT_R10G10B10A2_UNORM}})
    EXPECT_EQ(d2dContext->IsDxgiFormatSupported(plane0) ? S_OK : S_FALSE,
              TextureDXGIBitmapImpl::isFormatSupported(d2dContext.Get(), storage));
  // Code 4 is not a storage format, so the answer is S_FALSE whatever the context supports; a null
  // context is an error instead.
  EXPECT_EQ(S_FALSE, TextureDXGIBitmapImpl::isFormatSupported(d2dContext.Get(), 4));
  EXPECT_EQ(E_INVALIDARG, TextureDXGIBitmapImpl::isFormatSupported(nullptr, 3));
}

TEST_F(TextureTest, LockAnswersByUsageAndState) {
  IPtr<ITexture2> gpu = makeTexture(3, 8, 8, kTextureGpu);
  IPtr<ITexture2> writable = makeTexture(3, 8, 8, kTextureCpuWrite);
  IPtr<ITexture2> readable = makeTexture(6, 8, 8, kTextureCpuRead);
  PlaneData planes[2];
  // The last argument asks for writing when true, for reading when false. A GPU texture refuses
  // both, and the two CPU usages refuse the direction they were not made for.
  EXPECT_EQ(E_NOTIMPL, gpu->lock(planes, 1, true));
  EXPECT_EQ(E_NOTIMPL, gpu->lock(planes, 1, false));
  EXPECT_EQ(E_NOTIMPL, writable->lock(planes, 1, false));
  EXPECT_EQ(E_NOTIMPL, readable->lock(planes, 2, true));
  // The record count has to equal the plane count, and format 6 has two planes.
  EXPECT_EQ(E_INVALIDARG, readable->lock(planes, 1, false));
  EXPECT_EQ(E_INVALIDARG, readable->lock(nullptr, 2, false));
  // None of the refused calls may leave the texture locked, so there is nothing to unlock.
  EXPECT_EQ(E_UNEXPECTED, readable->unlock());

  ASSERT_EQ(S_OK, writable->lock(planes, 1, true));
  // Locks do not nest: the second one answers S_FALSE and adds nothing, so a single unlock frees
  // the texture and a further one is an error.
  EXPECT_EQ(S_FALSE, writable->lock(planes, 1, true));
  EXPECT_EQ(0u, planes[0].plane);
  EXPECT_EQ(4u, planes[0].bytesPerPixel);
  EXPECT_EQ(8u, planes[0].width);
  EXPECT_EQ(8u, planes[0].height);
  // Eight pixels of 4 bytes need 32 bytes; the driver may pad rows beyond that.
  EXPECT_GE(planes[0].rowPitch, 32u);
  EXPECT_NE(nullptr, planes[0].data);
  EXPECT_EQ(S_OK, writable->unlock());
  EXPECT_EQ(E_UNEXPECTED, writable->unlock());
}

TEST_F(TextureTest, ATwoPlaneLockDescribesTheSubsampledChromaPlane) {
  IPtr<ITexture2> readable = makeTexture(6, 16, 8, kTextureCpuRead);
  PlaneData planes[2];
  ASSERT_EQ(S_OK, readable->lock(planes, 2, false));
  EXPECT_EQ(0u, planes[0].plane);
  EXPECT_EQ(1u, planes[0].bytesPerPixel);
  EXPECT_EQ(16u, planes[0].width);
  EXPECT_EQ(8u, planes[0].height);
  // One chroma pixel of two bytes stands for a block of 2 x 2 luma pixels, so the 16 x 8 texture
  // has a second plane of 8 x 4.
  EXPECT_EQ(1u, planes[1].plane);
  EXPECT_EQ(2u, planes[1].bytesPerPixel);
  EXPECT_EQ(8u, planes[1].width);
  EXPECT_EQ(4u, planes[1].height);
  EXPECT_EQ(S_OK, readable->unlock());
}

TEST_F(TextureTest, LockingLeavesTheMultithreadLockOnEveryPath) {
  Microsoft::WRL::ComPtr<ID3D10Multithread> multithread;
  // Mapping goes through the immediate context, which this critical section guards. The section
  // has to be free again once lock returns, or every other user of the context would wait until
  // unlock.
  ASSERT_HRESULT_SUCCEEDED(immediate.As(&multithread));
  IPtr<ITexture2> writable = makeTexture(11, 8, 8, kTextureCpuWrite);
  PlaneData planes[2];
  ASSERT_EQ(S_OK, writable->lock(planes, 2, true));
  // The refused lock is one of the paths meant here: it too has to leave the critical section.
  EXPECT_EQ(S_FALSE, writable->lock(planes, 2, true));
  // Another thread can take the lock while the planes stay mapped.
  bool entered = false;
  // The section can be entered again by its owner, so the check needs a second thread. The join
  // orders the thread's write to entered before the read below, which is why a plain bool will do.
  std::thread([&] {
    multithread->Enter();
    entered = true;
    multithread->Leave();
  }).join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(S_OK, writable->unlock());
}

TEST_F(TextureTest, WrittenPlanesReadBackAtTheirPlace) {
  IPtr<ITexture2> writable = makeTexture(6, 16, 8, kTextureCpuWrite);
  IPtr<ITexture2> readable = makeTexture(6, 16, 8, kTextureCpuRead);
  // The arguments are plane index, bytes per pixel, width, height and the byte to fill with.
  PlaneBuffer luma(0, 1, 16, 8, 0x10);
  PlaneBuffer chroma(1, 2, 8, 4, 0x80);
  // Gives each of the 128 luma bytes a value of its own, 0 to 127, so a shifted or swapped row
  // cannot go unnoticed.
  for (uint32 y = 0; y < 8; ++y)
    for (uint32 x = 0; x < 16; ++x) luma.bytes[y * 16 + x] = uint8(y * 16 + x);
  const PlaneData written[2] = {luma.record, chroma.record};
  const int32 whole[4] = {0, 0, 16, 8};
  ASSERT_EQ(S_OK, writable->writePlanes(written, 2, whole));
  // The writable texture refuses readPlanes, so the data has to pass through a readable one.
  copyTexture(writable.get(), readable.get());

  PlaneBuffer lumaBack(0, 1, 16, 8, 0);
  PlaneBuffer chromaBack(1, 2, 8, 4, 0);
  // Chroma comes first on purpose of the check: a record is matched by its plane field, not by its
  // position in the array.
  PlaneData read[2] = {chromaBack.record, lumaBack.record};
  ASSERT_EQ(S_OK, readable->readPlanes(read, 2, whole));
  EXPECT_EQ(luma.bytes, lumaBack.bytes);
  EXPECT_EQ(chroma.bytes, chromaBack.bytes);

  // Only the rectangle (4, 2, 8, 4) is read: it lands at its place.
  PlaneBuffer part(0, 1, 16, 8, 0xEE);
  PlaneData partRecord[1] = {part.record};
  // 5 becomes 4, 9 becomes 8 and the height 5 becomes 4, so x runs from 4 to 11 and y from 2 to 5.
  const int32 rect[4] = {5, 2, 9, 5};  // rounded down to (4, 2, 8, 4)
  ASSERT_EQ(S_OK, readable->readPlanes(partRecord, 1, rect));
  // 0xEE is the fill, which no luma byte reaches. It has to survive just left, right and below the
  // rectangle, at (3, 2), (12, 5) and (4, 6). The corners inside hold 2 * 16 + 4 = 36 and 5 * 16 +
  // 11 = 91.
  EXPECT_EQ(0xEE, part.at(3, 2));
  EXPECT_EQ(uint8(2 * 16 + 4), part.at(4, 2));
  EXPECT_EQ(uint8(5 * 16 + 11), part.at(11, 5));
  EXPECT_EQ(0xEE, part.at(12, 5));
  EXPECT_EQ(0xEE, part.at(4, 6));
}

TEST_F(TextureTest, APartialWriteTakesTheRowsFromTheRecordStart) {
  IPtr<ITexture2> writable = makeTexture(3, 8, 8, kTextureCpuWrite);
  IPtr<ITexture2> readable = makeTexture(3, 8, 8, kTextureCpuRead);
  PlaneBuffer source(0, 4, 8, 8, 0x5A);
  const PlaneData written[1] = {source.record};
  // Left, top, width, height: x runs from 2 to 5 and y from 3 to 4. Format 3 has no subsampled
  // plane, so the odd top edge is not rounded.
  const int32 rect[4] = {2, 3, 4, 2};
  ASSERT_EQ(S_OK, writable->writePlanes(written, 1, rect));
  copyTexture(writable.get(), readable.get());
  PlaneBuffer back(0, 4, 8, 8, 0);
  PlaneData read[1] = {back.record};
  ASSERT_EQ(S_OK, readable->readPlanes(read, 1, rect));
  EXPECT_EQ(0x5A, back.at(2, 3));
  // The third argument picks a byte within the pixel: this is the last byte of the last pixel in
  // the rectangle.
  EXPECT_EQ(0x5A, back.at(5, 4, 3));
  // One pixel to the right of the rectangle, so it keeps the 0 that the buffer was filled with.
  EXPECT_EQ(0x00, back.at(6, 4));
}

TEST_F(TextureTest, CopiesRefuseRectanglesAndRecordsTheyCannotHonour) {
  IPtr<ITexture2> writable = makeTexture(6, 16, 8, kTextureCpuWrite);
  IPtr<ITexture2> readable = makeTexture(6, 16, 8, kTextureCpuRead);
  PlaneBuffer luma(0, 1, 16, 8);
  PlaneBuffer chroma(1, 2, 8, 4);
  PlaneBuffer wideChroma(1, 1, 16, 4);  // a record of the wrong pixel size
  PlaneBuffer smallLuma(0, 1, 8, 8);
  // Starts as a copy of the valid luma record with one field spoiled, as do the next two, so each
  // refusal has one cause. Here 8 bytes per row cannot hold 16 pixels of one byte.
  PlaneData tooShortPitch = luma.record;
  tooShortPitch.rowPitch = 8;
  PlaneData noData = luma.record;
  noData.data = nullptr;
  PlaneData badPlane = luma.record;
  // A format 6 texture has planes 0 and 1 only.
  badPlane.plane = 2;
  const PlaneData good[2] = {luma.record, chroma.record};
  const PlaneData twice[2] = {luma.record, luma.record};
  // Both chroma records have 16 bytes per row, so the size in bytes alone would not give the wrong
  // one away.
  const PlaneData wrongSize[2] = {luma.record, wideChroma.record};
  const int32 whole[4] = {0, 0, 16, 8};
  struct Case {
    const char* what;
    const PlaneData* planes;
    int32 count;
    int32 rect[4];
  };
  // Rectangles are left, top, width, height: {2, 0, 16, 8} would end at 18 in a texture 16 wide.
  // With INT_MAX the sum 2 + INT_MAX does not fit an int32; if it wrapped to a negative edge, a
  // simple comparison with the width would let it through.
  const Case cases[] = {
      {"zero width", good, 2, {0, 0, 0, 8}},
      {"zero height", good, 2, {0, 0, 16, 0}},
      {"width rounding down to zero chroma", good, 2, {0, 0, 1, 8}},
      {"height rounding down to zero chroma", good, 2, {0, 0, 16, 1}},
      {"negative value", good, 2, {-1, 0, 16, 8}},
      {"beyond the right edge", good, 2, {2, 0, 16, 8}},
      {"beyond the bottom edge", good, 2, {0, 2, 16, 8}},
      {"wrapping width", good, 2, {2, 0, INT_MAX, 8}},
      {"wrapping height", good, 2, {0, 2, 16, INT_MAX}},
      {"no records", nullptr, 2, {0, 0, 16, 8}},
      {"count 0", good, 0, {0, 0, 16, 8}},
      {"count 3", good, 3, {0, 0, 16, 8}},
      {"plane twice", twice, 2, {0, 0, 16, 8}},
      {"bytes per pixel differ", wrongSize, 2, {0, 0, 16, 8}},
      {"record too small", &smallLuma.record, 1, {0, 0, 16, 8}},
      {"row pitch too short", &tooShortPitch, 1, {0, 0, 16, 8}},
      {"no data", &noData, 1, {0, 0, 16, 8}},
      {"plane index", &badPlane, 1, {0, 0, 16, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(E_INVALIDARG, writable->writePlanes(c.planes, c.count, c.rect));
    // readPlanes fills the memory its records point to and so takes them non-const; the cast lets
    // both directions share one table.
    EXPECT_EQ(E_INVALIDARG, readable->readPlanes(const_cast<PlaneData*>(c.planes), c.count, c.rect));
  }
  EXPECT_EQ(E_INVALIDARG, writable->writePlanes(good, 2, nullptr));
  // The arguments are valid here and in the next call, so E_NOTIMPL comes from the usage alone.
  EXPECT_EQ(E_NOTIMPL, readable->writePlanes(good, 2, whole));
  EXPECT_EQ(E_NOTIMPL, writable->readPlanes(const_cast<PlaneData*>(good), 2, whole));
  // Refusals leave the textures idle.
  EXPECT_EQ(S_OK, writable->writePlanes(good, 2, whole));
  // A refusal that had left the texture locked would show up as S_FALSE, the answer a copy gets on
  // a locked texture.
  EXPECT_EQ(S_OK, readable->readPlanes(const_cast<PlaneData*>(good), 2, whole));
}

TEST_F(TextureTest, CopiesWhileLockedAnswerTheLockResult) {
  IPtr<ITexture2> writable = makeTexture(3, 8, 8, kTextureCpuWrite);
  PlaneData planes[1];
  ASSERT_EQ(S_OK, writable->lock(planes, 1, true));
  PlaneBuffer source(0, 4, 8, 8);
  const int32 whole[4] = {0, 0, 8, 8};
  // The copy has to lock the texture itself and passes on the result of that lock. S_FALSE counts
  // as success for SUCCEEDED, so a caller has to compare with S_OK to know that the data was
  // written.
  EXPECT_EQ(S_FALSE, writable->writePlanes(&source.record, 1, whole));
  // The copy that was turned away must not have undone the caller's lock.
  EXPECT_EQ(S_OK, writable->unlock());
}

TEST_F(TextureTest, PixelLayoutAndColorspace) {
  IPtr<ITexture2> video = makeTexture(6, 8, 8, kTextureCpuWrite);
  IPtr<ITexture2> rgb = makeTexture(3, 8, 8, kTextureCpuWrite);
  const uint8 accepted[4] = {0, 1, 1, 1};
  const uint8 refused[4] = {1, 0, 1, 1};
  EXPECT_EQ(S_OK, video->setPixelLayout(accepted));
  EXPECT_EQ(E_INVALIDARG, video->setPixelLayout(refused));
  uint32 layout = 0;
  EXPECT_EQ(S_OK, video->getPixelLayout(&layout));
  // The four bytes come back packed with the first one lowest, so 0, 1, 1, 1 gives 0x01010100. The
  // refused layout has left no trace.
  EXPECT_EQ(0x01010100u, layout);

  IPtr<IColorspace> videoSpace = QueryPtr<IColorspace>(video.get());
  IPtr<IColorspace> rgbSpace = QueryPtr<IColorspace>(rgb.get());
  ColorSpaceDescriptor descriptor = 0;
  EXPECT_EQ(S_OK, videoSpace->getColorspace(&descriptor));
  // Nothing has been set yet, so this is the default, and it depends on the format: the format 3
  // texture below starts with another one.
  EXPECT_EQ(0x01010101u, descriptor);
  EXPECT_EQ(S_OK, rgbSpace->getColorspace(&descriptor));
  EXPECT_EQ(0x00010D01u, descriptor);
  const ColorSpaceDescriptor replaced = 0x01020202;
  // The caller's descriptor replaces the default as a whole and is returned bit for bit.
  EXPECT_EQ(S_OK, rgbSpace->setColorspace(&replaced));
  EXPECT_EQ(S_OK, rgbSpace->getColorspace(&descriptor));
  EXPECT_EQ(replaced, descriptor);
}

TEST_F(TextureTest, QueriesAndReservedSlotsAnswerAsAHostExpects) {
  IPtr<ITexture2> texture = makeTexture(3, 8, 8, kTextureGpu);
  IPtr<FUnknown> unknown = QueryPtr<FUnknown>(texture.get());
  IPtr<ITexture> plain = QueryPtr<ITexture>(texture.get());
  // Casts and queries have to agree on the address, because a host may compare interface pointers
  // to recognise an object.
  EXPECT_EQ(static_cast<FUnknown*>(texture.get()), unknown.get());
  EXPECT_EQ(static_cast<ITexture*>(texture.get()), plain.get());
  EXPECT_TRUE(QueryPtr<ID2DDXGIImageSource>(texture.get()));
  EXPECT_TRUE(QueryPtr<ID2DDXGIBitmap>(texture.get()));
  IPtr<ID3D11Image> image = QueryPtr<ID3D11Image>(texture.get());
  ASSERT_TRUE(image);
  // callSlot calls a method by its place in the virtual table. Slots 0 to 2 are the three methods
  // of FUnknown, so 3 and 4 are the reserved ones right after them. Code bound to this binary
  // layout depends on the order of the virtual methods.
  EXPECT_EQ(E_NOTIMPL, callSlot<ResultCode>(texture.get(), 3));
  EXPECT_EQ(E_NOTIMPL, callSlot<ResultCode>(texture.get(), 4));
  EXPECT_EQ(1, callSlot<int32>(image.get(), 3));
  EXPECT_EQ(1, callSlot<int32>(image.get(), 5));
  EXPECT_NE(nullptr, image->getTexture(0));
  // Format 3 has plane 0 only; an index past the last plane gives null rather than an error code.
  EXPECT_EQ(nullptr, image->getTexture(1));
}

TEST_F(TextureTest, AnyOtherUsageMakesAGpuTexture) {
  // A usage that is none of the known ones is not refused but treated as kTextureGpu.
  IPtr<ITexture2> texture = makeTexture(3, 8, 8, 7);
  EXPECT_EQ(kTextureGpu, QueryPtr<ID2DDXGIBitmap>(texture.get())->getUsage());
  void* view = nullptr;
  // Textures with CPU usage refuse views, so S_OK shows that the fallback holds in behaviour and
  // not just in what getUsage reports.
  EXPECT_EQ(S_OK, QueryPtr<ID3D11Image>(texture.get())->getResourceView(0, false, &view));
}

TEST_F(TextureTest, ResourceViewsAreCachedForGpuTexturesOnly) {
  IPtr<ITexture2> gpu = makeTexture(11, 8, 8, kTextureGpu);
  IPtr<ITexture2> writable = makeTexture(11, 8, 8, kTextureCpuWrite);
  IPtr<ID3D11Image> gpuImage = QueryPtr<ID3D11Image>(gpu.get());
  IPtr<ID3D11Image> cpuImage = QueryPtr<ID3D11Image>(writable.get());
  void* view = nullptr;
  void* again = nullptr;
  ASSERT_EQ(S_OK, gpuImage->getResourceView(1, false, &view));
  // The second request has to return the view made by the first one instead of creating another.
  ASSERT_EQ(S_OK, gpuImage->getResourceView(1, false, &again));
  EXPECT_NE(nullptr, view);
  EXPECT_EQ(view, again);
  // Format 11 has two planes, so index 2 is the first one out of range.
  EXPECT_EQ(E_INVALIDARG, gpuImage->getResourceView(2, false, &view));
  EXPECT_EQ(E_INVALIDARG, gpuImage->getResourceView(0, false, nullptr));
  EXPECT_EQ(E_NOTIMPL, cpuImage->getResourceView(0, false, &view));
}

TEST_F(TextureTest, UnorderedAccessViewsWhereTheFormatAllowsThem) {
  for (uint32 format : {3u, 11u, 14u, 15u, 16u}) {
    SCOPED_TRACE(format);
    IPtr<ITexture2> texture = makeTexture(format, 8, 8, kTextureGpu);
    IPtr<ID3D11Image> image = QueryPtr<ID3D11Image>(texture.get());
    for (uint32 plane = 0; plane < texture->getPlaneCount(); ++plane) {
      D3D11_TEXTURE2D_DESC desc = {};
      image->getTexture(plane)->GetDesc(&desc);
      UINT support = 0;
      // Typed unordered access depends on the format and the hardware, so the test asks the device
      // and derives the expected answer for each plane's own format.
      device->CheckFormatSupport(desc.Format, &support);
      bool writable = (support & D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW) != 0;
      void* view = nullptr;
      void* again = nullptr;
      if (!writable) {
        // Without support the request is refused cleanly as not implemented, and view keeps its
        // null.
        EXPECT_EQ(E_NOTIMPL, image->getResourceView(plane, true, &view));
        EXPECT_EQ(nullptr, view);
        continue;
      }
      ASSERT_EQ(S_OK, image->getResourceView(plane, true, &view));
      ASSERT_EQ(S_OK, image->getResourceView(plane, true, &again));
      EXPECT_EQ(view, again);
      Microsoft::WRL::ComPtr<ID3D11UnorderedAccessView> unordered;
      // The view arrives as an untyped pointer, and this query shows that it really is an
      // unordered access view. The ComPtr takes over the reference that QueryInterface adds.
      ASSERT_EQ(S_OK, static_cast<IUnknown*>(view)->QueryInterface(__uuidof(ID3D11UnorderedAccessView),
                                                                    reinterpret_cast<void**>(unordered.GetAddressOf())));
      // Still a drawing target and a shader resource.
      EXPECT_EQ(UINT(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS),
                desc.BindFlags);
    }
  }
  // Format 3 may well allow such views, but a CPU-writable texture refuses them whatever the
  // device supports.
  void* view = nullptr;
  EXPECT_EQ(E_NOTIMPL,
            QueryPtr<ID3D11Image>(makeTexture(3, 8, 8, kTextureCpuWrite).get())->getResourceView(0, true, &view));
}

TEST_F(TextureTest, DirectTwoDBitmapsAreLentOneAtATime) {
  IPtr<ITexture2> video = makeTexture(6, 16, 16, kTextureCpuWrite);
  IPtr<ID2DDXGIBitmap> bitmaps = QueryPtr<ID2DDXGIBitmap>(video.get());
  EXPECT_EQ(kTextureCpuWrite, bitmaps->getUsage());
  // Nothing is on loan yet, so there is nothing to take back.
  EXPECT_EQ(E_FAIL, bitmaps->releaseD2DBitmaps());
  ID2D1Bitmap1* planes[2] = {};
  // The result is the number of bitmaps lent, one for each plane, and 0 when the texture refuses.
  ASSERT_EQ(2u, bitmaps->acquireD2DBitmaps(d2dContext.Get(), false, planes, 2));
  ASSERT_NE(nullptr, planes[0]);
  ASSERT_NE(nullptr, planes[1]);
  EXPECT_EQ(DXGI_FORMAT_R8_UNORM, planes[0]->GetPixelFormat().format);
  EXPECT_EQ(DXGI_FORMAT_R8G8_UNORM, planes[1]->GetPixelFormat().format);
  D2D1_SIZE_U chromaSize = planes[1]->GetPixelSize();
  EXPECT_EQ(8u, chromaSize.width);
  EXPECT_EQ(8u, chromaSize.height);
  ID2D1Bitmap1* other[2] = {};
  // A second loan is refused even for the same context, until releaseD2DBitmaps ends the first.
  EXPECT_EQ(0u, bitmaps->acquireD2DBitmaps(d2dContext.Get(), false, other, 2));
  PlaneData mapped[2];
  // While bitmaps are on loan, lock answers as it does on a locked texture. unlock does not end
  // the loan, though: each state has its own way out.
  EXPECT_EQ(S_FALSE, video->lock(mapped, 2, true));
  EXPECT_EQ(E_UNEXPECTED, video->unlock());
  EXPECT_EQ(S_OK, bitmaps->releaseD2DBitmaps());

  ASSERT_EQ(S_OK, video->lock(mapped, 2, true));
  // The same exclusion the other way round: a locked texture lends nothing, and releaseD2DBitmaps
  // cannot stand in for unlock.
  EXPECT_EQ(0u, bitmaps->acquireD2DBitmaps(d2dContext.Get(), false, other, 2));
  EXPECT_EQ(E_FAIL, bitmaps->releaseD2DBitmaps());
  EXPECT_EQ(S_OK, video->unlock());
}

TEST_F(TextureTest, AReadableTextureIsLentAsACpuReadableBitmap) {
  IPtr<ITexture2> readable = makeTexture(3, 8, 8, kTextureCpuRead);
  IPtr<ID2DDXGIBitmap> bitmaps = QueryPtr<ID2DDXGIBitmap>(readable.get());
  ID2D1Bitmap1* bitmap = nullptr;
  ASSERT_EQ(1u, bitmaps->acquireD2DBitmaps(d2dContext.Get(), true, &bitmap, 1));
  ASSERT_NE(nullptr, bitmap);
  D2D1_BITMAP_OPTIONS options = bitmap->GetOptions();
  // Direct2D allows CPU_READ only together with CANNOT_DRAW, so such a bitmap can be copied into
  // and mapped but not used as a source for drawing.
  EXPECT_TRUE(options & D2D1_BITMAP_OPTIONS_CPU_READ);
  EXPECT_TRUE(options & D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  EXPECT_EQ(S_OK, bitmaps->releaseD2DBitmaps());
}

TEST_F(TextureTest, WithoutAThirdGenerationContextThereIsNoImageSource) {
  IPtr<ITexture2> video = makeTexture(6, 16, 16, kTextureCpuWrite);
  IPtr<ID2DDXGIImageSource> source = QueryPtr<ID2DDXGIImageSource>(video.get());
  // The answer is a null pointer, not an error code, so whoever draws with the source has to check
  // it.
  EXPECT_EQ(nullptr, source->getImageSource(nullptr));
}

TEST_F(TextureTest, ADestroyedLockedTextureUnmapsItsPlanes) {
  IPtr<ITexture2> writable = makeTexture(6, 16, 16, kTextureCpuWrite);
  IPtr<ID3D11Image> image = QueryPtr<ID3D11Image>(writable.get());
  ASSERT_TRUE(image);
  // These references keep the plane textures alive beyond the texture object, so they can be
  // examined after its destruction.
  Microsoft::WRL::ComPtr<ID3D11Texture2D> planeTextures[2] = {image->getTexture(0), image->getTexture(1)};
  ASSERT_TRUE(planeTextures[0] && planeTextures[1]);
  PlaneData planes[2];
  ASSERT_EQ(S_OK, writable->lock(planes, 2, true));
  // Different values for the two planes show that each plane got its own data.
  const uint8 fills[2] = {0x40, 0x90};
  // Writes row by row, since rowPitch may be larger than the row's pixels.
  for (uint32 p = 0; p < 2; ++p)
    for (uint32 y = 0; y < planes[p].height; ++y)
      std::memset(planes[p].data + size_t(y) * planes[p].rowPitch, fills[p], size_t(planes[p].width) * planes[p].bytesPerPixel);
  // image is another interface of the same object and holds a reference too. Unless both go, the
  // texture is not destroyed and nothing gets unmapped.
  image.reset();
  writable.reset();

  // Once unmapped, what was written has reached the planes and each plane can
  // be mapped again (a plane left mapped refuses a second map).
  for (uint32 p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    D3D11_TEXTURE2D_DESC desc;
    planeTextures[p]->GetDesc(&desc);
    // A staging texture of the same size and format is needed to read the plane back. Direct3D 11
    // allows it no bind flags, and the CPU has to be granted read access.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> staging;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&desc, nullptr, &staging));
    immediate->CopyResource(staging.Get(), planeTextures[p].Get());
    D3D11_MAPPED_SUBRESOURCE read{};
    ASSERT_EQ(S_OK, immediate->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &read));
    EXPECT_EQ(fills[p], static_cast<const uint8*>(read.pData)[0]);
    immediate->Unmap(staging.Get(), 0);
    D3D11_MAPPED_SUBRESOURCE again{};
    // Comes after the copy to the staging texture because WRITE_DISCARD gives up the old contents.
    EXPECT_EQ(S_OK, immediate->Map(planeTextures[p].Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &again));
    immediate->Unmap(planeTextures[p].Get(), 0);
  }
}
