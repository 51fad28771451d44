// Base64 text of bytes (RFC 4648, standard alphabet, "=" fill), the form a
// recording stores its bitmaps in.
#pragma once

#include "foundation/ftypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Malvor {
namespace Graphics {

std::string base64Encode(const uint8* bytes, size_t count);

// The bytes of Base64 text. Text whose length is not a multiple of 4 gives
// no bytes. "=" or the end of the text ends decoding, the bytes completed so
// far being the result. A character outside the alphabet stops decoding at
// once: the result then keeps the full length of 3 bytes per 4 characters,
// the bytes decoded so far followed by zeros.
std::string base64Decode(std::string_view text);

}  // namespace Graphics
}  // namespace Malvor
