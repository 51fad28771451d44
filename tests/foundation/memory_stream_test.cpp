/*
 * Pins down the behaviour of a growable in-memory IBStream: result codes, byte counts, position
 * rules, growth and interface queries. The stream is a template over its byte buffer, so the tests
 * swap in one buffer that refuses to grow and one that only pretends to hold gigabytes. Reads,
 * writes and seeks share a single position, which is why many tests seek back before reading. The
 * last test reaches the same methods through raw vtable slots, the way a host would.
 */
#include "foundation/memorystream.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Malvor;

namespace {

using Stream = Core::MemoryStreamBase<>;

// The object starts with a count of one and IPtr adopts it, so no extra release is needed.
IPtr<Stream> newStream() { return IPtr<Stream>(new Stream()); }

TEST(MemoryStream, FreshStreamIsEmpty) {
  auto s = newStream();
  char buf[10];
  int32 n = -1;
  EXPECT_EQ(s->read(buf, 10, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  int64 pos = -1;
  EXPECT_EQ(s->tell(&pos), S_OK);
  EXPECT_EQ(pos, 0);
  // Position 0 is already the end of an empty stream, and this stream refuses to be positioned
  // past its end.
  EXPECT_EQ(s->seek(1, IBStream::kSeekSet, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->data(), nullptr);
}

TEST(MemoryStream, WriteSeekRead) {
  auto s = newStream();
  char text[] = "abc";
  int32 n = -1;
  EXPECT_EQ(s->write(text, 3, &n), S_OK);
  EXPECT_EQ(n, 3);
  int64 at = -1;
  EXPECT_EQ(s->seek(0, IBStream::kSeekSet, &at), S_OK);
  EXPECT_EQ(at, 0);
  char buf[10] = {};
  // A short read, 3 bytes of 10 asked, is still S_OK. S_FALSE appears only once nothing at all
  // could be read, as the next read shows.
  EXPECT_EQ(s->read(buf, 10, &n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::memcmp(buf, "abc", 3), 0);
  EXPECT_EQ(s->read(buf, 10, &n), S_FALSE);
  EXPECT_EQ(n, 0);
}

TEST(MemoryStream, SeekModes) {
  auto s = newStream();
  // A null buffer writes zeros, a quick way to get a 10-byte stream with the position at 10.
  s->write(nullptr, 10, nullptr);
  int64 at = -1;
  EXPECT_EQ(s->seek(0, IBStream::kSeekEnd, &at), S_OK);
  EXPECT_EQ(at, 10);
  EXPECT_EQ(s->seek(-1, IBStream::kSeekEnd, &at), S_OK);
  EXPECT_EQ(at, 9);
  // The target would be 11 in a 10-byte stream. A refused seek moves nothing and leaves the output
  // variable alone, so it still holds 9 from the call before.
  EXPECT_EQ(s->seek(1, IBStream::kSeekEnd, &at), E_INVALIDARG);
  EXPECT_EQ(at, 9);
  EXPECT_EQ(s->seek(-3, IBStream::kSeekCur, &at), S_OK);
  EXPECT_EQ(at, 6);
  // From position 6 this would land on -1.
  EXPECT_EQ(s->seek(-7, IBStream::kSeekCur, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->seek(0, 3, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->seek(0, -1, nullptr), E_INVALIDARG);
  s->tell(&at);
  EXPECT_EQ(at, 6);
}

TEST(MemoryStream, SeekArithmeticCannotOverflow) {
  auto s = newStream();
  s->write(nullptr, 10, nullptr);
  int64 at = -1;
  // Size and position are both 10 here, so adding INT64_MAX would wrap to a negative number. The
  // range test has to be made without performing that signed addition, which is undefined on
  // overflow.
  EXPECT_EQ(s->seek(INT64_MAX, IBStream::kSeekEnd, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->seek(INT64_MAX, IBStream::kSeekCur, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->seek(INT64_MIN, IBStream::kSeekCur, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->seek(INT64_MIN, IBStream::kSeekEnd, nullptr), E_INVALIDARG);
  EXPECT_EQ(s->seek(INT64_MIN, IBStream::kSeekSet, nullptr), E_INVALIDARG);
  s->tell(&at);
  EXPECT_EQ(at, 10);
}

TEST(MemoryStream, WriteWithoutBufferAddsZeros) {
  auto s = newStream();
  char one = 'x';
  s->write(&one, 1, nullptr);
  int32 n = -1;
  EXPECT_EQ(s->write(nullptr, 5, &n), S_OK);
  EXPECT_EQ(n, 5);
  ASSERT_EQ(s->size(), 6u);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(s->data()[i], 0);
  int64 at = -1;
  s->tell(&at);
  EXPECT_EQ(at, 6);
}

TEST(MemoryStream, GapAfterSeekBackIsOverwrittenNotGrown) {
  auto s = newStream();
  char text[] = "abcdef";
  s->write(text, 6, nullptr);
  s->seek(2, IBStream::kSeekSet, nullptr);
  char xy[] = "XY";
  s->write(xy, 2, nullptr);
  // The write covers offsets 2 and 3, inside the existing 6 bytes. Size grows only when a write
  // ends beyond the current end.
  EXPECT_EQ(s->size(), 6u);
  EXPECT_EQ(std::string(s->data(), 6), "abXYef");
}

TEST(MemoryStream, GrowthSteps) {
  auto s = newStream();
  char bytes[100] = {};
  s->write(bytes, 1, nullptr);
  // Sizes 1, 6 and 106 lead to capacities 4, 8 and 106: small sizes are rounded up, while the last
  // jump is far beyond the old capacity and is met exactly.
  EXPECT_EQ(s->capacity(), 4u);
  s->write(bytes, 5, nullptr);
  EXPECT_EQ(s->capacity(), 8u);
  s->write(bytes, 100, nullptr);
  EXPECT_EQ(s->capacity(), 106u);
  EXPECT_EQ(s->size(), 106u);
}

TEST(MemoryStream, NonPositiveCountsMoveNothing) {
  auto s = newStream();
  char text[] = "abc";
  s->write(text, 3, nullptr);
  s->seek(1, IBStream::kSeekSet, nullptr);
  char buf[4];
  int32 n = -1;
  // A negative count acts like zero. Read then reports S_FALSE because nothing was read, while
  // write reports S_OK; both set the count to 0 and leave the position at 1.
  EXPECT_EQ(s->read(buf, -5, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s->write(text, -5, &n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s->write(text, 0, &n), S_OK);
  EXPECT_EQ(n, 0);
  int64 at = -1;
  s->tell(&at);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(s->size(), 3u);
}

TEST(MemoryStream, ReadWithoutBufferSkips) {
  auto s = newStream();
  char text[] = "abcdef";
  s->write(text, 6, nullptr);
  s->seek(0, IBStream::kSeekSet, nullptr);
  int32 n = -1;
  // Without a destination the position still advances, from 0 to 4, so the next byte read is 'e'.
  EXPECT_EQ(s->read(nullptr, 4, &n), S_OK);
  EXPECT_EQ(n, 4);
  char c = 0;
  s->read(&c, 1, nullptr);
  EXPECT_EQ(c, 'e');
}

// A byte buffer that refuses to grow past a limit, as an exhausted heap does.
class LimitedBuffer {
 public:
  static constexpr uint64 kLimit = 8;
  char* data() { return bytes.data(); }
  const char* data() const { return bytes.data(); }
  uint64 sizeInBytes() const { return bytes.sizeInBytes(); }
  uint64 capacityInBytes() const { return bytes.capacityInBytes(); }
  // The limit is tested first, so a refused resize never reaches the real buffer and the old
  // contents stay as they were.
  bool resize(uint64 n) { return n <= kLimit && bytes.resize(n); }

 private:
  Structures::vector<char, Core::policy::buffer::grow_obj_fast> bytes;
};

TEST(MemoryStream, FailedGrowthIsReportedAndLosesNothing) {
  IPtr<Core::MemoryStreamBase<LimitedBuffer>> s(new Core::MemoryStreamBase<LimitedBuffer>());
  char text[] = "abcdefghij";
  int32 n = -1;
  EXPECT_EQ(s->write(text, 6, &n), S_OK);
  EXPECT_EQ(n, 6);
  // 6 + 4 = 10 exceeds the limit of 8. The write is refused whole instead of storing the 2 bytes
  // that would fit, and position and size stay at 6.
  EXPECT_EQ(s->write(text, 4, &n), E_OUTOFMEMORY);
  EXPECT_EQ(n, 0);
  int64 at = -1;
  s->tell(&at);
  EXPECT_EQ(at, 6);
  EXPECT_EQ(std::string(s->data(), s->size()), "abcdef");
  // What fits still goes in.
  EXPECT_EQ(s->write(text, 2, &n), S_OK);
  EXPECT_EQ(std::string(s->data(), s->size()), "abcdefab");
}

// A buffer that claims gigabytes without holding them: enough for the
// position arithmetic, as long as no byte is copied (null buffers only).
class HugeBuffer {
 public:
  char* data() { return nullptr; }
  const char* data() const { return nullptr; }
  uint64 sizeInBytes() const { return size; }
  uint64 capacityInBytes() const { return size; }
  bool resize(uint64 n) {
    size = n;
    return true;
  }
  // 5 GiB exceeds both the signed and the unsigned 32-bit range, so a size or position cut to 32
  // bits anywhere would give a wrong answer.
  uint64 size = 5ull << 30;
};

TEST(MemoryStream, CountsAndPositionsBeyond2GiB) {
  IPtr<Core::MemoryStreamBase<HugeBuffer>> s(new Core::MemoryStreamBase<HugeBuffer>());
  int64 at = -1;
  EXPECT_EQ(s->seek(0, IBStream::kSeekEnd, &at), S_OK);
  EXPECT_EQ(at, int64(5) << 30);
  int32 n = -1;
  EXPECT_EQ(s->seek(0, IBStream::kSeekSet, nullptr), S_OK);
  EXPECT_EQ(s->read(nullptr, INT32_MAX, &n), S_OK);
  EXPECT_EQ(n, INT32_MAX);
  EXPECT_EQ(s->read(nullptr, INT32_MAX, &n), S_OK);
  s->tell(&at);
  // Two reads of 2147483647 bytes reach 4294967294. One count fits in int32, but the position has
  // to be kept in 64 bits.
  EXPECT_EQ(at, 2 * int64(INT32_MAX));
  EXPECT_EQ(s->seek(-1, IBStream::kSeekEnd, nullptr), S_OK);
  EXPECT_EQ(s->read(nullptr, 100, &n), S_OK);
  // Only one byte is left before the end, so the request for 100 is cut to 1. The position is then
  // exactly at 5 GiB, where the following write starts growing the buffer.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s->write(nullptr, INT32_MAX, &n), S_OK);
  EXPECT_EQ(n, INT32_MAX);
  s->tell(&at);
  EXPECT_EQ(at, (int64(5) << 30) + INT32_MAX);
  EXPECT_EQ(s->size(), uint64(at));
}

TEST(MemoryStream, AnswersOnlyItsInterfaces) {
  auto s = newStream();
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(s->queryInterface(fuidData(IBStream::iid), &obj), S_OK);
  EXPECT_EQ(obj, static_cast<IBStream*>(s.get()));
  // A successful query hands out a new reference. Releasing it here and below is what brings the
  // final count back to 1.
  static_cast<IBStream*>(obj)->release();
  EXPECT_EQ(s->queryInterface(fuidData(FUnknown::iid), &obj), S_OK);
  static_cast<FUnknown*>(obj)->release();
  // obj still holds the pointer from the previous query, so the null afterwards shows that a
  // failed query clears its output.
  EXPECT_EQ(s->queryInterface(fuidData(ISizeableStream::iid), &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(s->referenceCount(), 1);
}

TEST(MemoryStream, SlotsAsAHostCallsThem) {
  auto s = newStream();
  IBStream* stream = s.get();
  char text[] = "hello";
  int32 n = -1;
  // Slots 0 to 2 belong to FUnknown; read, write, seek and tell follow as 3 to 6. Reordering the
  // virtual methods would break callers that were compiled against this layout.
  EXPECT_EQ((TestSupport::callSlot<ResultCode>(stream, 4, static_cast<void*>(text), int32(5), &n)), S_OK);
  EXPECT_EQ(n, 5);
  int64 at = -1;
  EXPECT_EQ((TestSupport::callSlot<ResultCode>(stream, 5, int64(1), int32(0), &at)), S_OK);
  EXPECT_EQ(at, 1);
  EXPECT_EQ((TestSupport::callSlot<ResultCode>(stream, 6, &at)), S_OK);
  EXPECT_EQ(at, 1);
  char buf[4] = {};
  EXPECT_EQ((TestSupport::callSlot<ResultCode>(stream, 3, static_cast<void*>(buf), int32(4), &n)), S_OK);
  EXPECT_EQ(std::string(buf, 4), "ello");
}

}  // namespace
