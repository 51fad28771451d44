// The WIC codecs, the encoder and the image-size probe.
#include "foundation/memorystream.h"
#include "graphics/d2d/bitmap_utilities.h"
#include "graphics/d2d/wic_bitmap.h"
#include "graphics/interfaces/codec.h"
#include "tests/graphics/d2d/wic_fixture.h"

#include <cstring>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

using Stream = Core::MemoryStreamBase<>;

// The host's list that getCodecs fills.
class CodecList : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IObjectList>> {
 public:
  int32 getCount() override { return int32(items.size()); }
  // The pointer is lent without a new reference and lasts as long as the list holds the object.
  // Indexes below zero or past the end give null.
  FUnknown* getAt(int32 index) override {
    return index >= 0 && index < getCount() ? items[size_t(index)].get() : nullptr;
  }
  ResultCode add(FUnknown* object) override {
    // Here share takes a reference of the list's own, while the plain IPtr constructor takes over
    // the caller's. Whoever calls add still has its own reference to release.
    items.push_back(IPtr<FUnknown>::share(object));
    return S_OK;
  }

  std::vector<IPtr<FUnknown>> items;
};

// A bitmap of another back end.
class ForeignBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmap>> {
 public:
  // The size goes into storage the caller supplies, and the same pointer is returned. The class
  // offers no interface beyond IBitmap and never gives out pixels, so an encoder has nothing to
  // work with.
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override {
    *result = {2, 2};
    return result;
  }
  IBitmapPixelAccessor* lockPixels(uint32) override { return nullptr; }
};

// The host's path object: slot 3 fills a buffer of 261 UTF-16 units with
// the file name and answers 0, or answers `failure` and leaves it.
class IHostPath : public FUnknown {
 public:
  // Must stay the first method declared here: FUnknown fills slots 0 to 2, and a virtual method
  // placed before this one would move it out of slot 3.
  virtual ResultCode toNativePath(char16* buffer) = 0;
  MALVOR_DECLARE_IID("{5B0C8E51-2F3A-4D7E-9C61-0A4F2E8B7D13}");
};

class PathObject : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IHostPath>> {
 public:
  PathObject(std::wstring name, ResultCode failure = 0) : name(std::move(name)), failure(failure) {}
  ResultCode toNativePath(char16* buffer) override {
    if (failure) return failure;
    // Copies at most 260 units and fills what is left of them with zeros, so a shorter name ends
    // in a zero. The last of the 261 units is not written here.
    wcsncpy(buffer, name.c_str(), 260);
    return 0;
  }

 private:
  std::wstring name;
  ResultCode failure;
};

// Helpers that take the codecs from the factory, pick one by extension or name, and encode a
// bitmap with it into a memory stream. Each lookup asks the factory for a new list, so two lookups
// never share codec objects.
class WICCodecTest : public WICTest {
 protected:
  // The codecs of the factory, in the order it lists them.
  std::vector<IPtr<IBitmapCodec>> codecs() {
    IPtr<CodecList> list(new CodecList);
    EXPECT_EQ(factory->getCodecs(list), S_OK);
    std::vector<IPtr<IBitmapCodec>> result;
    // The result holds its own references, so the codecs outlive the list, which is destroyed when
    // this method returns.
    for (auto& item : list->items) result.push_back(QueryPtr<IBitmapCodec>(item.get()));
    return result;
  }
  // The first codec in factory order that lists exactly this extension wins; the comparison
  // respects case and expects no dot. Without a match the result is null.
  IPtr<IBitmapCodec> codecWithExtension(const wchar_t* extension) {
    for (auto& codec : codecs())
      for (int32 i = 0; i < codec->getExtensionCount(); ++i)
        if (std::wstring(codec->getExtension(i)) == extension) return codec;
    return nullptr;
  }
  IPtr<IBitmapCodec> codecNamed(const wchar_t* name) {
    for (auto& codec : codecs())
      if (std::wstring(codec->getName()) == name) return codec;
    return nullptr;
  }
  // The bytes of one encoded image of bitmap, or an empty stream.
  IPtr<Stream> encode(IBitmapCodec* codec, IBitmap* bitmap) {
    IPtr<Stream> stream(new Stream);
    // A missing codec is treated like a missing encoder: the test records a failure and gets an
    // empty stream instead of crashing.
    IPtr<IBitmapEncoder> encoder(codec ? codec->createEncoder() : nullptr);
    EXPECT_TRUE(encoder) << "no encoder";
    if (!encoder) return stream;
    EXPECT_EQ(encoder->addFrame(bitmap, nullptr), S_OK);
    EXPECT_EQ(encoder->commit(stream), S_OK);
    // Writing leaves the position behind the image, so the stream is rewound for whoever decodes
    // it next.
    stream->seek(0, IBStream::kSeekSet, nullptr);
    return stream;
  }
  int64 positionOf(IBStream* stream) {
    // Stays -1 if tell fails, which no expected position equals.
    int64 p = -1;
    stream->tell(&p);
    return p;
  }
};

TEST_F(WICCodecTest, NullListIsRefused) { EXPECT_EQ(factory->getCodecs(nullptr), E_INVALIDARG); }

// WIC registers decoders and encoders as separate components. The factory has to join the two for
// PNG, so a single entry answers yes to both questions and the name occurs once in the list.
TEST_F(WICCodecTest, PNGDecoderAndEncoderFormOneCodec) {
  IPtr<IBitmapCodec> png = codecWithExtension(L"png");
  ASSERT_TRUE(png);
  EXPECT_STREQ(png->getName(), L"PNG");
  EXPECT_TRUE(png->isDecoder());
  EXPECT_TRUE(png->isEncoder());
  EXPECT_EQ(png->reservedSlot6(), nullptr);
  // The index just below the first extension and the one just past the last both give null.
  EXPECT_EQ(png->getExtension(-1), nullptr);
  EXPECT_EQ(png->getExtension(png->getExtensionCount()), nullptr);
  int pngCodecs = 0;
  for (auto& codec : codecs())
    if (std::wstring(codec->getName()) == L"PNG") ++pngCodecs;
  EXPECT_EQ(pngCodecs, 1);
}

// WIC itself reports extensions as one comma-separated string with dots, such as ".bmp,.dib". The
// codec has to split it, strip the dots and keep the order.
TEST_F(WICCodecTest, BMPCodecListsItsExtensionsWithoutDotsOrStars) {
  IPtr<IBitmapCodec> bmp = codecWithExtension(L"bmp");
  ASSERT_TRUE(bmp);
  EXPECT_STREQ(bmp->getName(), L"BMP");
  ASSERT_EQ(bmp->getExtensionCount(), 3);
  EXPECT_STREQ(bmp->getExtension(0), L"bmp");
  EXPECT_STREQ(bmp->getExtension(1), L"dib");
  EXPECT_STREQ(bmp->getExtension(2), L"rle");
}

TEST_F(WICCodecTest, EveryCallMakesNewCodecsThatCanBeReleased) {
  std::vector<IPtr<IBitmapCodec>> first = codecs(), second = codecs();
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first[0].get(), second[0].get());
  for (auto& codec : first) {
    // Zero proves that the factory and the destroyed list kept no reference to the codec. The
    // pointer is then detached so that it does not release a destroyed object.
    EXPECT_EQ(codec->release(), 0u);
    codec.detach();
  }
}

TEST_F(WICCodecTest, PNGRoundTripKeepsEveryPixel) {
  IPtr<IBitmap> bitmap(factory->createBitmap({7, 5}));
  ASSERT_TRUE(bitmap);
  {
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockWrite));
    for (uint32 y = 0; y < 5; ++y)
      for (uint32 x = 0; x < 7; ++x) {
        // Every pixel differs in position-dependent channels, so swapped rows, columns or colours
        // show up. The largest values are 6 * 37 = 222, 4 * 51 = 204 and 6 * 4 * 7 = 168, so no
        // channel spills into the next. At x = 2, y = 3 the pixel is 0xFF4A992A. Full alpha means
        // premultiplying loses nothing.
        uint32 v = 0xFF000000u | (x * 37) << 16 | (y * 51) << 8 | (x * y * 7);
        std::memcpy(pixels->getRow(y) + x * 4, &v, 4);
      }
  }
  // Read after the writing lock has ended, so the comparison covers only encoding and decoding.
  std::vector<uint32> before = readPixels(bitmap, 0);
  IPtr<Stream> stream = encode(codecWithExtension(L"png"), bitmap);
  IPtr<IBitmap> decoded(factory->createBitmapFromStream(stream));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->getSize().width, 7);
  EXPECT_EQ(decoded->getSize().height, 5);
  EXPECT_EQ(readPixels(decoded, 0), before);
}

TEST_F(WICCodecTest, AnEncoderCommitsOnce) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(2, 2, 0xFF00FF00));
  IPtr<IBitmapEncoder> encoder(codecWithExtension(L"png")->createEncoder());
  ASSERT_TRUE(encoder);
  EXPECT_EQ(encoder->reservedSlot3(), E_NOTIMPL);
  // Refused frames must leave the encoder usable: the valid frame added after them is still
  // accepted and written.
  EXPECT_EQ(encoder->addFrame(nullptr, nullptr), E_INVALIDARG);
  IPtr<ForeignBitmap> foreign(new ForeignBitmap);
  EXPECT_EQ(encoder->addFrame(foreign, nullptr), E_INVALIDARG);
  EXPECT_EQ(encoder->addFrame(bitmap, nullptr), S_OK);
  IPtr<Stream> stream(new Stream);
  EXPECT_EQ(encoder->commit(stream), S_OK);
  EXPECT_GT(positionOf(stream), 0);
  // The first commit uses up the encoder. From then on both commit and addFrame fail, even with
  // valid arguments.
  EXPECT_EQ(encoder->commit(stream), E_FAIL);
  EXPECT_EQ(encoder->addFrame(bitmap, nullptr), E_FAIL);
}

// PNG holds one frame: the second cannot be made. The first failure decides
// the result, even though the image itself could still be written.
TEST_F(WICCodecTest, CommitReportsAFrameThatCouldNotBeWritten) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(2, 2, 0xFF00FF00));
  IPtr<IBitmapEncoder> encoder(codecWithExtension(L"png")->createEncoder());
  ASSERT_TRUE(encoder);
  EXPECT_EQ(encoder->addFrame(bitmap, nullptr), S_OK);
  // Adding succeeds although PNG cannot hold this frame; the failure only comes out at commit, as
  // S_FALSE.
  EXPECT_EQ(encoder->addFrame(bitmap, nullptr), S_OK);
  IPtr<Stream> stream(new Stream);
  EXPECT_EQ(encoder->commit(stream), S_FALSE);
  // A commit that reported a problem uses up the encoder just as a successful one does.
  EXPECT_EQ(encoder->commit(stream), E_FAIL);
}

// A stream that takes no bytes.
class FullStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  // Reports no bytes and S_FALSE, like a stream at its end.
  ResultCode read(void*, int32, int32* numBytesRead) override {
    if (numBytesRead) *numBytesRead = 0;
    return S_FALSE;
  }
  // Gives both signs of failure, a count of zero and an error code, so a caller that looks at
  // either one notices.
  ResultCode write(void*, int32, int32* numBytesWritten) override {
    if (numBytesWritten) *numBytesWritten = 0;
    return E_OUTOFMEMORY;
  }
  // Position 0 is the only one there is, whatever the seek mode, because nothing is ever stored.
  ResultCode seek(int64 position, int32, int64* result) override {
    if (position != 0) return E_INVALIDARG;
    if (result) *result = 0;
    return S_OK;
  }
  ResultCode tell(int64* position) override {
    *position = 0;
    return S_OK;
  }
};

TEST_F(WICCodecTest, AnImageThatCannotBeWrittenIsNotReportedAsSaved) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(2, 2, 0xFF00FF00));
  IPtr<IBitmapEncoder> encoder(codecWithExtension(L"png")->createEncoder());
  ASSERT_TRUE(encoder);
  EXPECT_EQ(encoder->addFrame(bitmap, nullptr), S_OK);
  IPtr<FullStream> full(new FullStream);
  // The write error must not be lost: S_OK here would tell the host that its image was saved.
  EXPECT_EQ(encoder->commit(full), S_FALSE);
  EXPECT_EQ(encoder->commit(full), E_FAIL);
}

TEST_F(WICCodecTest, CommitWithoutFramesWritesNothingAndSucceedsOrFailsAsWICSays) {
  IPtr<IBitmapEncoder> encoder(codecWithExtension(L"png")->createEncoder());
  ASSERT_TRUE(encoder);
  IPtr<Stream> stream(new Stream);
  ResultCode result = encoder->commit(stream);
  // WIC decides which of the two it is. What the test fixes is that the stream stays empty and
  // that the encoder is used up.
  EXPECT_TRUE(result == S_OK || result == S_FALSE);
  EXPECT_EQ(0u, stream->size());
  EXPECT_EQ(encoder->commit(stream), E_FAIL);
  EXPECT_EQ(0u, stream->size());
}

TEST_F(WICCodecTest, ImageSizesOfPNGAndBMPComeFromTheHeaderAndThePositionStays) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(9, 4, 0xFF0000FF));
  for (const wchar_t* extension : {L"png", L"bmp"}) {
    IPtr<Stream> encoded = encode(codecWithExtension(extension), bitmap);
    // The image starts three bytes into the stream.
    IPtr<Stream> stream(new Stream);
    // With a prefix, code that reads from the start of the stream instead of its current position
    // finds "abc" and fails.
    stream->write(const_cast<char*>("abc"), 3, nullptr);
    char buffer[4096];
    int32 got = 0;
    while (encoded->read(buffer, sizeof buffer, &got) == S_OK && got > 0) stream->write(buffer, got, nullptr);
    stream->seek(3, IBStream::kSeekSet, nullptr);
    uint32 size[2] = {};
    // Despite its name, readPngSize also has to recognise the BMP of the second round.
    EXPECT_TRUE(readPngSize(stream, size));
    EXPECT_EQ(size[0], 9u);
    EXPECT_EQ(size[1], 4u);
    EXPECT_EQ(positionOf(stream), 3);
    // Cleared so that the numbers left by the first probe cannot pass for the factory's answer.
    size[0] = size[1] = 0;
    EXPECT_EQ(QueryPtr<IBitmapFactory4>(factory)->getImageSize(stream, size), S_OK);
    EXPECT_EQ(size[0], 9u);
    EXPECT_EQ(size[1], 4u);
    EXPECT_EQ(positionOf(stream), 3);
  }
}

TEST_F(WICCodecTest, OtherImagesAreMeasuredByTheirDecoder) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(6, 3, 0xFF0000FF));
  IPtr<Stream> jpeg = encode(codecNamed(L"JPEG"), bitmap);
  uint32 size[2] = {};
  EXPECT_FALSE(readPngSize(jpeg, size));
  // The failed probe must put the position back, because the decoder used next has to start at the
  // first byte of the image.
  EXPECT_EQ(positionOf(jpeg), 0);
  EXPECT_EQ(QueryPtr<IBitmapFactory4>(factory)->getImageSize(jpeg, size), S_OK);
  EXPECT_EQ(size[0], 6u);
  EXPECT_EQ(size[1], 3u);
}

TEST_F(WICCodecTest, HeaderProbeOfOddStreams) {
  struct Case {
    const char* what;
    std::vector<uint8> bytes;
    bool known;
    uint32 width, height;
  };
  // A header of 26 bytes: the signature, the chunk length 13, "IHDR", then width at offset 16 and
  // height at 20, both big-endian. The width bytes all differ, so a wrong byte order shows, and
  // the height 0x80000001 must not turn negative.
  std::vector<uint8> png = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,    13, 'I',
                            'H',  'D', 'R', 0x00, 0x01, 0x02, 0x03, 0x80, 0x00, 0x00, 0x01, 8,  6};
  // The shortest BMP the probe has to accept, also 26 bytes, with width at offset 18 and height at
  // 22, both little-endian.
  std::vector<uint8> bmp(26, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 0x10;                                                  // width 16
  // These bytes read as 0xFFFFFFF6, which is -10 as a signed number. The sign only gives the row
  // order, so the probe reports 10.
  bmp[22] = 0xF6, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF;  // height -10: top-down
  std::vector<uint8> bmpReserved = bmp;
  // The reserved bytes of a BMP header are zero. Checking them keeps other data that happens to
  // start with "BM" from being measured.
  bmpReserved[6] = 1;
  std::vector<uint8> pngWithoutHeader = png;
  // Offset 12 is the first letter of "IHDR", so the signature stays valid and only the chunk name
  // is wrong.
  pngWithoutHeader[12] = 'X';
  const Case cases[] = {
      {"PNG", png, true, 0x00010203, 0x80000001},
      {"top-down BMP", bmp, true, 16, 10},
      {"BMP with reserved bytes set", bmpReserved, false, 0, 0},
      {"PNG without IHDR", pngWithoutHeader, false, 0, 0},
      {"too short", std::vector<uint8>(png.begin(), png.begin() + 25), false, 0, 0},
      {"empty", {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    IPtr<Stream> stream(new Stream);
    if (!c.bytes.empty()) stream->write(const_cast<uint8*>(c.bytes.data()), int32(c.bytes.size()), nullptr);
    stream->seek(0, IBStream::kSeekSet, nullptr);
    uint32 size[2] = {};
    EXPECT_EQ(readPngSize(stream, size), c.known) << c.what;
    // For streams that are not recognised the expected size is 0 by 0: the probe must leave the
    // caller's array untouched.
    EXPECT_EQ(size[0], c.width) << c.what;
    EXPECT_EQ(size[1], c.height) << c.what;
    EXPECT_EQ(positionOf(stream), 0) << c.what;
    if (!c.known) {
      // The decoder gets its turn after the probe and finds no image either. Recognised cases are
      // left out because they are bare headers.
      EXPECT_EQ(QueryPtr<IBitmapFactory4>(factory)->getImageSize(stream, size), S_FALSE) << c.what;
    }
  }
  uint32 size[2];
  EXPECT_FALSE(readPngSize(nullptr, size));
}

TEST_F(WICCodecTest, FilesAreLoadedThroughTheHostsPathObject) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(5, 3, 0xFF00FF00));
  IPtr<Stream> png = encode(codecWithExtension(L"png"), bitmap);
  wchar_t directory[MAX_PATH], file[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, directory), 0u);
  // A unique number of 0 makes Windows choose the name and create the file at once, so
  // CREATE_ALWAYS below overwrites an existing empty file.
  ASSERT_NE(GetTempFileNameW(directory, L"wic", 0, file), 0u);
  HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  char buffer[4096];
  int32 got = 0;
  while (png->read(buffer, sizeof buffer, &got) == S_OK && got > 0) {
    DWORD written = 0;
    WriteFile(handle, buffer, DWORD(got), &written, nullptr);
  }
  // The handle was opened without sharing, so the loader could not open the file before it is
  // closed.
  CloseHandle(handle);

  IPtr<PathObject> path(new PathObject(file));
  IPtr<IBitmap> loaded(factory->createBitmapFromFile(static_cast<IHostPath*>(path)));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->getSize().width, 5);
  // Index 14 is the last of the 5 * 3 = 15 pixels, so the whole image has to be decoded.
  EXPECT_EQ(readPixels(loaded, 0)[14], 0xFF00FF00u);
  // The file still exists at this point, so only the refusal of the path object can cause the
  // null.
  IPtr<PathObject> refusing(new PathObject(file, E_FAIL));
  EXPECT_EQ(factory->createBitmapFromFile(static_cast<IHostPath*>(refusing)), nullptr);
  // `loaded` is still alive here. If it kept the file open, the delete could fail and the next
  // load would find the file.
  DeleteFileW(file);
  EXPECT_EQ(factory->createBitmapFromFile(static_cast<IHostPath*>(path)), nullptr);
  EXPECT_EQ(factory->createBitmapFromFile(nullptr), nullptr);
}

TEST_F(WICCodecTest, StreamsThatHoldNoImageGiveNull) {
  IPtr<Stream> stream(new Stream);
  // The 19 bytes are the text without its terminating zero.
  stream->write(const_cast<char*>("not an image at all"), 19, nullptr);
  stream->seek(0, IBStream::kSeekSet, nullptr);
  EXPECT_EQ(factory->createBitmapFromStream(stream), nullptr);
  EXPECT_EQ(factory->createBitmapFromStream(nullptr), nullptr);
}

}  // namespace
