#include "graphics/common/bitmap_size_limits.h"

#include <shlwapi.h>

#include <cstring>

namespace Malvor {
namespace Graphics {

namespace {

// Reads fixed-size fields; a field that is not all there reads as absent.
class HeaderReader {
 public:
  explicit HeaderReader(ImageBytes& image) : image(image) {}

  bool bytes(uint64 at, uint8* to, size_t count) { return image.readAt(at, to, count) == count; }

  bool matches(uint64 at, const char* text, size_t count) {
    uint8 got[16] = {};
    return count <= sizeof got && bytes(at, got, count) && std::memcmp(got, text, count) == 0;
  }

  bool u8(uint64 at, uint32& v) {
    uint8 b = 0;
    if (!bytes(at, &b, 1)) return false;
    v = b;
    return true;
  }

  bool le16(uint64 at, uint32& v) {
    uint8 b[2];
    if (!bytes(at, b, 2)) return false;
    v = uint32(b[0]) | uint32(b[1]) << 8;
    return true;
  }

  bool be16(uint64 at, uint32& v) {
    uint8 b[2];
    if (!bytes(at, b, 2)) return false;
    v = uint32(b[0]) << 8 | uint32(b[1]);
    return true;
  }

  bool le32(uint64 at, uint32& v) {
    uint8 b[4];
    if (!bytes(at, b, 4)) return false;
    v = uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
    return true;
  }

  bool be32(uint64 at, uint32& v) {
    uint8 b[4];
    if (!bytes(at, b, 4)) return false;
    v = uint32(b[0]) << 24 | uint32(b[1]) << 16 | uint32(b[2]) << 8 | uint32(b[3]);
    return true;
  }

 private:
  ImageBytes& image;
};

// The magnitude of a signed 32-bit field (2^31 for its least value).
uint64 magnitude(uint32 field) { return field & 0x80000000u ? uint64(~field) + 1 : field; }

bool tooMany(uint64 width, uint64 height) { return !isBitmapSizeWithinBound(width, height); }

bool pngTooLarge(HeaderReader& r, uint64 at) {
  uint32 w = 0, h = 0;
  return r.matches(at + 12, "IHDR", 4) && r.be32(at + 16, w) && r.be32(at + 20, h) && tooMany(w, h);
}

const char kPngSignature[] = "\x89PNG\r\n\x1A\n";

// A bitmap information header at `at`: the core form's 16-bit size, else
// the signed 32-bit width and height (negative for top-down rows).
bool dibTooLarge(HeaderReader& r, uint64 at) {
  uint32 size = 0, w = 0, h = 0;
  if (!r.le32(at, size)) return false;
  if (size == 12) return r.le16(at + 4, w) && r.le16(at + 6, h) && tooMany(w, h);
  return size >= 16 && r.le32(at + 4, w) && r.le32(at + 8, h) && tooMany(magnitude(w), magnitude(h));
}

// Entry 0 of an icon or cursor directory (the entry's own size is at most
// 256 a side): the PNG or bitmap header at its data.
bool iconTooLarge(HeaderReader& r) {
  uint32 reserved = 1, type = 0, count = 0, offset = 0;
  if (!r.le16(0, reserved) || reserved != 0 || !r.le16(2, type) || (type != 1 && type != 2) || !r.le16(4, count) ||
      count == 0 || !r.le32(6 + 12, offset))
    return false;
  if (r.matches(offset, kPngSignature, 8)) return pngTooLarge(r, offset);
  return dibTooLarge(r, offset);
}

// Sub-blocks of a GIF, from `at` to the empty one that ends them; false
// when the data ends first.
bool skipGifSubBlocks(HeaderReader& r, uint64& at) {
  for (uint32 length = 0;; at += length) {
    if (!r.u8(at++, length)) return false;
    if (length == 0) return true;
  }
}

// The canvas, then every image descriptor up to the trailer: a decoder may
// read all frames when it is made.
bool gifTooLarge(HeaderReader& r) {
  uint32 w = 0, h = 0, flags = 0;
  if (!r.le16(6, w) || !r.le16(8, h)) return false;
  if (tooMany(w, h)) return true;
  if (!r.u8(10, flags)) return false;
  uint64 at = 13;
  if (flags & 0x80) at += 3u << ((flags & 7) + 1);
  for (uint32 block = 0; r.u8(at, block);) {
    if (block == 0x21) {
      at += 2;
      if (!skipGifSubBlocks(r, at)) return false;
    } else if (block == 0x2C) {
      if (!r.le16(at + 5, w) || !r.le16(at + 7, h) || !r.u8(at + 9, flags)) return false;
      if (tooMany(w, h)) return true;
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      at += 1;  // the smallest code size
      if (!skipGifSubBlocks(r, at)) return false;
    } else {
      return false;
    }
  }
  return false;
}

bool isJpegFrameMarker(uint32 marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The markers up to the first frame header, whose height and width it reads.
bool jpegTooLarge(HeaderReader& r) {
  uint64 at = 2;
  for (;;) {
    uint32 fill = 0, marker = 0;
    if (!r.u8(at, fill) || fill != 0xFF || !r.u8(at + 1, marker)) return false;
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    uint32 length = 0;
    if (!r.be16(at + 2, length) || length < 2) return false;
    if (isJpegFrameMarker(marker)) {
      uint32 h = 0, w = 0;
      return r.be16(at + 5, h) && r.be16(at + 7, w) && tooMany(w, h);
    }
    at += 2 + length;
  }
}

// Width and length tags of the first directory.
bool tiffTooLarge(HeaderReader& r, bool bigEndian) {
  auto read16 = [&](uint64 at, uint32& v) { return bigEndian ? r.be16(at, v) : r.le16(at, v); };
  auto read32 = [&](uint64 at, uint32& v) { return bigEndian ? r.be32(at, v) : r.le32(at, v); };
  uint32 directory = 0, entries = 0;
  if (!read32(4, directory) || !read16(directory, entries)) return false;
  uint64 width = 0, height = 0;
  for (uint32 i = 0; i < entries; ++i) {
    const uint64 entry = uint64(directory) + 2 + 12 * uint64(i);
    uint32 tag = 0, type = 0, value = 0;
    if (!read16(entry, tag) || !read16(entry + 2, type)) return false;
    if (tag != 256 && tag != 257) continue;
    // A short value sits in the first two bytes of the value field.
    const bool read = type == 3 ? read16(entry + 8, value) : type == 4 && read32(entry + 8, value);
    if (read) (tag == 256 ? width : height) = value;
  }
  return tooMany(width, height);
}

bool ddsTooLarge(HeaderReader& r) {
  uint32 h = 0, w = 0;
  return r.le32(12, h) && r.le32(16, w) && tooMany(w, h);
}

class MemoryImageBytes : public ImageBytes {
 public:
  MemoryImageBytes(const uint8* bytes, size_t count) : data(bytes), size(count) {}

  size_t readAt(uint64 offset, uint8* to, size_t count) override {
    if (!data || offset >= size) return 0;
    const size_t copied = count < size - offset ? count : size_t(size - offset);
    std::memcpy(to, data + offset, copied);
    return copied;
  }

 private:
  const uint8* data;
  size_t size;
};

class StreamImageBytes : public ImageBytes {
 public:
  StreamImageBytes(IStream* stream, uint64 start) : stream(stream), start(start) {}

  size_t readAt(uint64 offset, uint8* to, size_t count) override {
    if (offset > ~uint64(0) - start || count > 0xFFFFFFFFu) return 0;
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(start + offset);
    if (position.QuadPart < 0 || FAILED(stream->Seek(position, STREAM_SEEK_SET, nullptr))) return 0;
    ULONG got = 0;
    if (FAILED(stream->Read(to, ULONG(count), &got))) return 0;
    return got <= count ? got : 0;
  }

 private:
  IStream* stream;
  uint64 start;
};

}  // namespace

bool namesTooManyPixels(ImageBytes& image) {
  HeaderReader r(image);
  if (r.matches(0, kPngSignature, 8)) return pngTooLarge(r, 0);
  if (r.matches(0, "BM", 2)) return dibTooLarge(r, 14);
  if (r.matches(0, "GIF87a", 6) || r.matches(0, "GIF89a", 6)) return gifTooLarge(r);
  if (r.matches(0, "\xFF\xD8", 2)) return jpegTooLarge(r);
  if (r.matches(0, "II*\0", 4)) return tiffTooLarge(r, false);
  if (r.matches(0, "MM\0*", 4)) return tiffTooLarge(r, true);
  if (r.matches(0, "DDS ", 4)) return ddsTooLarge(r);
  return iconTooLarge(r);
}

bool namesTooManyPixels(const uint8* bytes, size_t count) {
  MemoryImageBytes image(bytes, count);
  return namesTooManyPixels(image);
}

bool namesTooManyPixels(IStream* stream) {
  if (!stream) return false;
  LARGE_INTEGER none = {};
  ULARGE_INTEGER start = {};
  if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &start))) return false;
  StreamImageBytes image(stream, start.QuadPart);
  const bool tooLarge = namesTooManyPixels(image);
  LARGE_INTEGER back;
  back.QuadPart = LONGLONG(start.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  return tooLarge;
}

bool fileNamesTooManyPixels(const char16* name) {
  IStream* file = nullptr;
  if (!name || FAILED(SHCreateStreamOnFileEx(name, STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr, &file)) ||
      !file)
    return false;
  const bool tooLarge = namesTooManyPixels(file);
  file->Release();
  return tooLarge;
}

}  // namespace Graphics
}  // namespace Malvor
