/*
 * Builds image files as strings from little-endian and big-endian writers, each format's fields in
 * file order. The sizes go into the headers as given and are not compared with the pixel bytes
 * that follow. The PNG and bitmap header helpers are shared, as an icon wraps either kind of
 * image.
 */
#include "tests/support/image_headers.h"

namespace Malvor {
namespace TestSupport {

namespace {

void le16(std::string& out, uint32 v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void le32(std::string& out, uint32 v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}
void be16(std::string& out, uint32 v) {
  out += char((v >> 8) & 0xFF);
  out += char(v & 0xFF);
}
void be32(std::string& out, uint32 v) {
  be16(out, v >> 16);
  be16(out, v & 0xFFFF);
}

// The CRC-32 of the PNG specification (ISO 3309 polynomial, reflected).
uint32 crc32(const std::string& bytes) {
  // The register starts as all ones and is inverted at the end. Each round handles one bit, lowest
  // first, which is why the polynomial appears in its reflected form.
  uint32 crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the CRC covers type and data. IEND therefore has length
// 0 but still a CRC over its four letters.
void pngChunk(std::string& out, const char* type, const std::string& data) {
  be32(out, uint32(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  be32(out, crc32(typed));
}

// The fields add up to the stated 40 bytes: 12 for size, width and height, 4 for planes and depth,
// 24 of zeros.
void bitmapInfoHeader(std::string& out, int32 width, int32 height) {
  le32(out, 40);
  le32(out, uint32(width));
  le32(out, uint32(height));
  le16(out, 1);
  le16(out, 32);
  for (int i = 0; i < 6; ++i) le32(out, 0);
}

}  // namespace

std::string bmpFile(int32 width, int32 height, uint32 pixelBytes, uint32 colour) {
  std::string out = "BM";
  // Pixels start at 54, after the 14-byte file header and the 40-byte information header.
  le32(out, 54 + pixelBytes);
  le32(out, 0);
  le32(out, 54);
  bitmapInfoHeader(out, width, height);
  // Takes the colour's lowest byte first, so 0xFF00FF00 is written 00 FF 00 FF: blue, green, red,
  // alpha. A count that is no multiple of 4 ends inside a pixel.
  for (uint32 i = 0; i < pixelBytes; ++i) out += char((colour >> (8 * (i % 4))) & 0xFF);
  return out;
}

std::string bmpCoreFile(uint16 width, uint16 height) {
  std::string out = "BM";
  // 26 is the 14-byte file header plus the 12-byte core header. The 16 zero bytes would fill a 2 x
  // 2 image, whose 6-byte rows are padded to 8.
  le32(out, 26 + 16);
  le32(out, 0);
  le32(out, 26);
  le32(out, 12);
  le16(out, width);
  le16(out, height);
  le16(out, 1);
  le16(out, 24);
  out += std::string(16, '\0');
  return out;
}

std::string pngFile(uint32 width, uint32 height) {
  std::string out("\x89PNG\r\n\x1A\n", 8), header;
  be32(header, width);
  be32(header, height);
  // Depth 8, colour type 6, then compression, filter and interlace at 0. The explicit length keeps
  // the zeros, at which a plain literal would end.
  header += std::string("\x08\x06\0\0\0", 5);
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IEND", "");
  return out;
}

std::string gifFile(uint16 canvasWidth, uint16 canvasHeight, uint16 frameWidth, uint16 frameHeight) {
  std::string out = "GIF89a";
  le16(out, canvasWidth);
  le16(out, canvasHeight);
  out += std::string("\x80\0\0", 3);  // a global table of two colours
  out += std::string("\0\0\0\xFF\xFF\xFF", 6);
  out += std::string("\x21\xF9\x04\0\0\0\0\0", 8);  // a graphic control extension
  out += '\x2C';
  le32(out, 0);
  le16(out, frameWidth);
  le16(out, frameHeight);
  out += '\0';
  // Code size 2, then a block of two bytes. Read in 3-bit codes from the low end, 44 01 gives 4
  // (clear), 0 (one pixel) and 5 (end), whatever the frame's size.
  out += std::string("\x02\x02\x44\x01\0", 5);
  out += ';';
  return out;
}

std::string jpegFile(uint16 width, uint16 height) {
  std::string out("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
  out += std::string("\xFF\xC0\0\x0B\x08", 5);
  // JPEG stores the height before the width. The segment length 11 covers itself, the precision,
  // both sizes, the component count and one 3-byte component.
  be16(out, height);
  be16(out, width);
  out += std::string("\x01\x01\x11\0", 4);
  out += std::string("\xFF\xD9", 2);
  return out;
}

std::string tiffFile(uint32 width, uint16 height, bool bigEndian) {
  auto w16 = [&](std::string& out, uint32 v) { bigEndian ? be16(out, v) : le16(out, v); };
  auto w32 = [&](std::string& out, uint32 v) { bigEndian ? be32(out, v) : le32(out, v); };
  std::string out = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  w32(out, 8);
  w16(out, 3);
  w16(out, 256);  // ImageWidth, a LONG
  w16(out, 4);
  w32(out, 1);
  w32(out, width);
  w16(out, 257);  // ImageLength, a SHORT in the first two bytes of the field
  w16(out, 3);
  w32(out, 1);
  w16(out, height);
  w16(out, 0);
  w16(out, 258);  // BitsPerSample
  w16(out, 3);
  w32(out, 1);
  w16(out, 8);
  w16(out, 0);
  // A next-directory offset of 0 ends the chain.
  w32(out, 0);
  return out;
}

std::string ddsFile(uint32 width, uint32 height) {
  std::string out = "DDS ";
  le32(out, 124);
  le32(out, 0x1007);  // caps, height, width, pixel format
  le32(out, height);
  le32(out, width);
  // The 124 bytes leave out the magic; four 4-byte fields are already written, so 108 remain.
  out += std::string(124 - 16, '\0');
  return out;
}

std::string iconFile(uint32 width, uint32 height, bool png) {
  std::string out;
  le16(out, 0);
  le16(out, 1);
  le16(out, 1);
  out += std::string("\0\0\0\0", 4);  // 256 x 256, no palette
  le16(out, 1);
  le16(out, 32);
  std::string image;
  if (png) {
    image = pngFile(width, height);
  } else {
    // An icon's bitmap header states twice the height, for the colour rows and the mask rows
    // together.
    bitmapInfoHeader(image, int32(width), int32(height * 2));
    image += std::string(16, '\0');
  }
  le32(out, uint32(image.size()));
  // The image follows the 6-byte directory header and its one 16-byte entry.
  le32(out, 22);
  return out + image;
}

std::string tgaFile(uint16 width, uint16 height, uint32 pixelBytes) {
  std::string out("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
  le16(out, width);
  le16(out, height);
  out += std::string("\x20\x28", 2);  // 32 bits, 8 alpha bits, top-down rows
  out += std::string(pixelBytes, '\x7F');
  le32(out, 0);
  le32(out, 0);
  out += std::string("TRUEVISION-XFILE.\0", 18);
  return out;
}

}  // namespace TestSupport
}  // namespace Malvor
