/*
 * Tests the adapter that presents an IBStream as a COM IStream. Real memory streams show ordinary
 * use, and scripted streams supply failures, odd counts and huge transfers while recording the
 * requests they receive. The adapter holds a reference to the stream beneath it and is itself
 * freed by its last Release, so the tests create it with new and end by releasing it. The WIC test
 * then runs the whole path with a real COM client, writing through one adapter and reading through
 * another.
 */
#include "foundation/memorystream.h"
#include "foundation/streamwrapper.h"
#include "tests/foundation/failing_stream.h"

#include <gtest/gtest.h>
#include <wincodec.h>

#include <cstring>
#include <string>

using namespace Malvor;
using TestSupport::ScriptedStream;
using TestSupport::SizedStream;

namespace {

using Memory = Core::MemoryStreamBase<>;

LARGE_INTEGER offset(int64 v) {
  LARGE_INTEGER l;
  l.QuadPart = v;
  return l;
}
ULARGE_INTEGER usize(uint64 v) {
  ULARGE_INTEGER u;
  u.QuadPart = v;
  return u;
}

// A nonzero filler for count variables: if the adapter failed to write a count, this value would
// remain and the comparison would fail.
constexpr ULONG kUnset = 0xCDCDCDCD;

TEST(IStreamWrapper, ReadsAndWritesAMemoryStream) {
  IPtr<Memory> memory(new Memory());
  IStreamWrapper* wrapper = new IStreamWrapper(memory.get());
  // One reference is held by the test and one by the adapter, which gives its own back when its
  // last Release destroys it.
  EXPECT_EQ(memory->referenceCount(), 2);
  ULONG n = kUnset;
  EXPECT_EQ(wrapper->Write("abcdef", 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  ULARGE_INTEGER at = usize(99);
  EXPECT_EQ(wrapper->Seek(offset(1), STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 1u);
  char buf[8] = {};
  EXPECT_EQ(wrapper->Read(buf, 3, &n), S_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(buf, 3), "bcd");
  EXPECT_EQ(wrapper->Seek(offset(-1), STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 5u);
  EXPECT_EQ(wrapper->Seek(offset(-1), STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 4u);
  EXPECT_EQ(wrapper->Release(), 0u);
  EXPECT_EQ(memory->referenceCount(), 1);
}

TEST(IStreamWrapper, EndOfStreamIsSFalseWithAZeroCount) {
  IPtr<Memory> memory(new Memory());
  IStreamWrapper* wrapper = new IStreamWrapper(memory.get());
  wrapper->Write("ab", 2, nullptr);
  char buf[4];
  ULONG n = kUnset;
  // The write left the position at the end, so nothing can be read.
  EXPECT_EQ(wrapper->Read(buf, 4, &n), S_FALSE);
  EXPECT_EQ(n, 0u);
  wrapper->Seek(offset(0), STREAM_SEEK_SET, nullptr);
  n = kUnset;
  EXPECT_EQ(wrapper->Read(buf, 4, &n), S_OK);  // the memory stream's own answer to a short read
  EXPECT_EQ(n, 2u);
  wrapper->Release();
}

TEST(IStreamWrapper, FailuresBecomeStorageFaults) {
  IPtr<ScriptedStream> s(new ScriptedStream());
  IStreamWrapper* wrapper = new IStreamWrapper(s.get());
  char buf[16] = {};

  s->readResult = E_FAIL;
  ULONG n = kUnset;
  // The caller sees a storage error in place of the stream's own code, and the count is still set,
  // to 0.
  EXPECT_EQ(wrapper->Read(buf, 16, &n), STG_E_READFAULT);
  EXPECT_EQ(n, 0u);

  s->writeResult = E_OUTOFMEMORY;
  s->bytesToWrite = 0;
  n = kUnset;
  EXPECT_EQ(wrapper->Write(buf, 16, &n), STG_E_WRITEFAULT);
  EXPECT_EQ(n, 0u);

  s->seekResult = E_INVALIDARG;
  ULARGE_INTEGER at = usize(77);
  EXPECT_EQ(wrapper->Seek(offset(5), STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION);
  // A failed seek also overwrites the output position, here 77, with 0.
  EXPECT_EQ(at.QuadPart, 0u);
  EXPECT_EQ(wrapper->Release(), 0u);
  EXPECT_EQ(s->referenceCount(), 1);
}

TEST(IStreamWrapper, PartialWriteBeforeAFailureIsCounted) {
  IPtr<ScriptedStream> s(new ScriptedStream());
  IStreamWrapper* wrapper = new IStreamWrapper(s.get());
  s->writeResult = E_FAIL;
  s->bytesToWrite = 5;
  ULONG n = kUnset;
  char buf[16] = {};
  EXPECT_EQ(wrapper->Write(buf, 16, &n), STG_E_WRITEFAULT);
  // The 5 bytes that went through before the failure are reported together with the error, so the
  // caller can tell how far the write got.
  EXPECT_EQ(n, 5u);
  wrapper->Release();
}

TEST(IStreamWrapper, SuccessCodesPassThrough) {
  IPtr<ScriptedStream> s(new ScriptedStream());
  IStreamWrapper* wrapper = new IStreamWrapper(s.get());
  char buf[8] = {};
  s->readResult = S_FALSE;
  s->bytesToRead = 3;
  ULONG n = kUnset;
  EXPECT_EQ(wrapper->Read(buf, 8, &n), S_FALSE);
  EXPECT_EQ(n, 3u);
  s->readResult = S_OK;
  // With -1 the scripted stream reports as many bytes as were asked for.
  s->bytesToRead = -1;
  EXPECT_EQ(wrapper->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 8u);
  // A count beyond what was asked is not believed.
  s->bytesToRead = 100;
  EXPECT_EQ(wrapper->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 8u);
  // A negative count from the stream becomes 0; cast straight to ULONG it would look like a huge
  // transfer.
  s->bytesToRead = -5;
  EXPECT_EQ(wrapper->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 0u);
  s->seekResult = S_OK;
  s->seekPosition = 12;
  ULARGE_INTEGER at = usize(0);
  EXPECT_EQ(wrapper->Seek(offset(12), STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 12u);
  // The count pointer is optional, as it is for COM streams in general.
  EXPECT_EQ(wrapper->Read(buf, 8, nullptr), S_OK);
  wrapper->Release();
}

TEST(IStreamWrapper, TransfersAbove2GiBAreSplit) {
  IPtr<ScriptedStream> s(new ScriptedStream());
  IStreamWrapper* wrapper = new IStreamWrapper(s.get());
  // The fixture neither reads nor writes the buffer; only counts matter.
  static char anchor;
  // As a signed 32-bit number this would be -16. IBStream takes int32 counts, so the adapter has
  // to send the request in pieces.
  const ULONG huge = 0xFFFFFFF0u;
  ULONG n = 0;
  s->bytesToRead = -1;
  EXPECT_EQ(wrapper->Read(&anchor, huge, &n), S_OK);
  EXPECT_EQ(n, huge);
  ASSERT_EQ(s->readRequests.size(), 2u);
  EXPECT_EQ(s->readRequests[0], INT32_MAX);
  // The second piece is 4294967280 - 2147483647 = 2147483633, which fits in an int32.
  EXPECT_EQ(uint64(s->readRequests[1]), uint64(huge) - uint64(INT32_MAX));
  EXPECT_EQ(wrapper->Write(&anchor, huge, &n), S_OK);
  EXPECT_EQ(n, huge);
  for (int32 request : s->writeRequests) EXPECT_GT(request, 0);
  // A short chunk ends the transfer.
  s->readRequests.clear();
  s->bytesToRead = 10;
  s->readResult = S_FALSE;
  EXPECT_EQ(wrapper->Read(&anchor, huge, &n), S_FALSE);
  EXPECT_EQ(n, 10u);
  // The stream delivered 10 bytes of the INT32_MAX asked for, so the second piece is not
  // requested.
  EXPECT_EQ(s->readRequests.size(), 1u);
  wrapper->Release();
}

TEST(IStreamWrapper, StatReportsSizeAndKeepsPosition) {
  IPtr<Memory> memory(new Memory());
  memory->write(nullptr, 20, nullptr);
  memory->seek(7, IBStream::kSeekSet, nullptr);
  IStreamWrapper* wrapper = new IStreamWrapper(memory.get());
  STATSTG stat;
  // The filler makes fields that Stat leaves unset visible. The name matters most: callers free
  // pwcsName when they asked for it, so it has to be null and not garbage.
  std::memset(&stat, 0xAB, sizeof(stat));
  EXPECT_EQ(wrapper->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 20u);
  EXPECT_EQ(stat.pwcsName, nullptr);
  int64 at = -1;
  memory->tell(&at);
  // The memory stream offers no size interface, so its size is found by seeking to the end. The
  // position must be put back at 7 afterwards.
  EXPECT_EQ(at, 7);
  EXPECT_EQ(wrapper->Stat(nullptr, 0), S_OK);
  wrapper->Release();
}

TEST(IStreamWrapper, StatPrefersTheStreamsOwnSize) {
  IPtr<SizedStream> s(new SizedStream());
  s->size = 1234;
  IStreamWrapper* wrapper = new IStreamWrapper(s.get());
  STATSTG stat;
  EXPECT_EQ(wrapper->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 1234u);
  // A stream that reports its own size is not moved at all.
  EXPECT_TRUE(s->seekRequests.empty());
  // Without a size from the stream, the end is found by seeking and the
  // position restored even when the seek to the end fails.
  s->sizeResult = E_FAIL;
  s->tellPosition = 3;
  s->seekResult = E_FAIL;
  EXPECT_EQ(wrapper->Stat(&stat, 0), S_OK);
  // Neither way of finding the size worked, yet Stat succeeds and reports 0.
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  ASSERT_EQ(s->seekRequests.size(), 2u);
  // The first request was the failed seek to the end; the second is an absolute seek back to the
  // position that tell gave, 3.
  EXPECT_EQ(s->seekRequests[1], (std::pair<int64, int32>(3, 0)));
  wrapper->Release();
}

TEST(IStreamWrapper, SetSize) {
  IPtr<Memory> memory(new Memory());
  IStreamWrapper* wrapper = new IStreamWrapper(memory.get());
  // The memory stream has no interface for setting a size, which is answered differently from one
  // that has it and fails, as below.
  EXPECT_EQ(wrapper->SetSize(usize(10)), E_NOTIMPL);
  wrapper->Release();
  IPtr<SizedStream> s(new SizedStream());
  wrapper = new IStreamWrapper(s.get());
  EXPECT_EQ(wrapper->SetSize(usize(10)), S_OK);
  s->sizeResult = E_FAIL;
  EXPECT_EQ(wrapper->SetSize(usize(11)), S_FALSE);
  // This size does not fit in an int64 and would turn into -1. It is refused before the stream is
  // asked, so only 10 and 11 appear among the recorded requests.
  EXPECT_EQ(wrapper->SetSize(usize(~0ull)), S_FALSE);
  EXPECT_EQ(s->setSizeRequests, (std::vector<int64>{10, 11}));
  wrapper->Release();
  EXPECT_EQ(s->referenceCount(), 1);
}

TEST(IStreamWrapper, QueriesAndFixedAnswers) {
  IPtr<Memory> memory(new Memory());
  IStreamWrapper* wrapper = new IStreamWrapper(memory.get());
  for (REFIID iid : {IID_IUnknown, IID_ISequentialStream, IID_IStream}) {
    void* found = nullptr;
    EXPECT_EQ(wrapper->QueryInterface(iid, &found), S_OK);
    // IStream derives from ISequentialStream and that from IUnknown in a single line, so one
    // pointer answers all three.
    EXPECT_EQ(found, static_cast<IStream*>(wrapper));
    // Each successful query added a reference; dropping it leaves the creation reference.
    EXPECT_EQ(wrapper->Release(), 1u);
  }
  void* found = reinterpret_cast<void*>(1);
  EXPECT_EQ(wrapper->QueryInterface(IID_IPersist, &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(wrapper->Clone(&clone), HRESULT(0x80030008));
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(wrapper->CopyTo(nullptr, usize(1), nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(wrapper->Commit(0), S_OK);
  EXPECT_EQ(wrapper->Revert(), S_OK);
  EXPECT_EQ(wrapper->LockRegion(usize(0), usize(1), 0), S_OK);
  EXPECT_EQ(wrapper->UnlockRegion(usize(0), usize(1), 0), S_OK);
  EXPECT_EQ(wrapper->AddRef(), 2u);
  EXPECT_EQ(wrapper->Release(), 1u);
  EXPECT_EQ(wrapper->Release(), 0u);
}

TEST(IStreamWrapper, WithoutAStreamEveryTransferFails) {
  // The adapter accepts a null stream. Transfers and seeks then fail with the usual storage
  // errors, while Stat still succeeds with a size of 0.
  IStreamWrapper* wrapper = new IStreamWrapper(nullptr);
  char buf[4];
  ULONG n = kUnset;
  EXPECT_EQ(wrapper->Read(buf, 4, &n), STG_E_READFAULT);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(wrapper->Write(buf, 4, &n), STG_E_WRITEFAULT);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(wrapper->Seek(offset(0), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  STATSTG stat;
  EXPECT_EQ(wrapper->Stat(&stat, 0), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  EXPECT_EQ(wrapper->Release(), 0u);
}

// Holds one COM reference.
template <class T>
class Com {
 public:
  Com() = default;
  // Takes over the reference the caller already owns, so there is no AddRef here.
  explicit Com(T* adopted) : p(adopted) {}
  // A copied holder would release the same single reference a second time.
  Com(const Com&) = delete;
  ~Com() {
    if (p) p->Release();
  }
  // For creation functions that store a new reference through the pointer. Use it only on an empty
  // holder, since a pointer already held would be overwritten without a Release.
  T** outPtr() { return &p; }
  T* get() const { return p; }
  T* operator->() const { return p; }

 private:
  T* p = nullptr;
};

// WIC writes a PNG through the adapter and reads it back through another
// one: the end-of-stream reads and the size queries must be answered as WIC
// expects.
TEST(IStreamWrapper, WicRoundTripsAPng) {
  // The block below ends before CoUninitialize is called, so the COM objects held in it are
  // released while COM is still running on this thread.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    Com<IWICImagingFactory> wic;
    ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(wic.outPtr())),
              S_OK);
    IPtr<Memory> memory(new Memory());
    {
      Com<IWICBitmap> bitmap;
      ASSERT_EQ(wic->CreateBitmap(3, 2, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, bitmap.outPtr()), S_OK);
      Com<IWICBitmapEncoder> encoder;
      ASSERT_EQ(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.outPtr()), S_OK);
      Com<IStreamWrapper> out(new IStreamWrapper(memory.get()));
      ASSERT_EQ(encoder->Initialize(out.get(), WICBitmapEncoderNoCache), S_OK);
      Com<IWICBitmapFrameEncode> frame;
      ASSERT_EQ(encoder->CreateNewFrame(frame.outPtr(), nullptr), S_OK);
      ASSERT_EQ(frame->Initialize(nullptr), S_OK);
      ASSERT_EQ(frame->WriteSource(bitmap.get(), nullptr), S_OK);
      // The frame has to be committed before the encoder; the encoder's commit then finishes the
      // file. Leaving the inner block releases the writing adapter before reading starts.
      ASSERT_EQ(frame->Commit(), S_OK);
      ASSERT_EQ(encoder->Commit(), S_OK);
    }
    ASSERT_GT(memory->size(), 8u);
    EXPECT_EQ(std::memcmp(memory->data(), "\x89PNG", 4), 0);
    // The encoder leaves the position wherever it stopped writing, but the decoder has to start at
    // the signature.
    memory->seek(0, IBStream::kSeekSet, nullptr);
    Com<IStreamWrapper> in(new IStreamWrapper(memory.get()));
    Com<IWICBitmapDecoder> decoder;
    ASSERT_EQ(wic->CreateDecoderFromStream(in.get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.outPtr()), S_OK);
    Com<IWICBitmapFrameDecode> frame;
    ASSERT_EQ(decoder->GetFrame(0, frame.outPtr()), S_OK);
    UINT width = 0, height = 0;
    ASSERT_EQ(frame->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
  }
  CoUninitialize();
}

}  // namespace

TEST(IStreamWrapper, SeekPastTheEndLikeACOMStream) {
  // Encoders such as TIFF's seek past the end and write there; the bytes in
  // between read back as zeros.
  IPtr<Core::MemoryStreamBase<>> memory(new Core::MemoryStreamBase<>());
  IStreamWrapper* wrapper = new IStreamWrapper(memory.get());
  ULONG n = 0;
  ASSERT_EQ(wrapper->Write("ab", 2, &n), S_OK);
  ULARGE_INTEGER at{};
  LARGE_INTEGER move{};
  move.QuadPart = 6;
  // The memory stream refuses positions past its end, so the adapter has to remember the distance
  // itself: the stream ends at 2 while the caller is told 6.
  ASSERT_EQ(wrapper->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 6u);
  move.QuadPart = 0;
  // A relative move of 0 must report the remembered position, not the stream's real one.
  ASSERT_EQ(wrapper->Seek(move, STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 6u);
  char buf[4];
  EXPECT_EQ(wrapper->Read(buf, 4, &n), S_FALSE);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(memory->size(), 2u);  // nothing is written until a write comes
  // The gap is filled first: 2 bytes present, 4 zeros and 2 new ones make 8.
  ASSERT_EQ(wrapper->Write("cd", 2, &n), S_OK);
  ASSERT_EQ(memory->size(), 8u);
  EXPECT_EQ(std::string(memory->data(), 8), std::string("ab\0\0\0\0cd", 8));
  move.QuadPart = -1;
  EXPECT_EQ(wrapper->Seek(move, STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION);
  move.QuadPart = 3;
  EXPECT_EQ(wrapper->Seek(move, STREAM_SEEK_END, &at), S_OK);
  // Three past the end of 8 bytes. No write follows, so the size stays at 8.
  EXPECT_EQ(at.QuadPart, 11u);
  move.QuadPart = 1;
  ASSERT_EQ(wrapper->Seek(move, STREAM_SEEK_SET, &at), S_OK);  // back inside: the gap is gone
  EXPECT_EQ(wrapper->Read(buf, 1, &n), S_OK);
  EXPECT_EQ(buf[0], 'b');
  EXPECT_EQ(memory->size(), 8u);
  wrapper->Release();
}
