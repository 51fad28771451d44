// Base64 text of bytes (RFC 4648, standard alphabet, "=" fill), the form a
// recording stores its bitmaps in.
#pragma once

#include "foundation/ftypes.h"

#include <cstddef>
#include <string>

namespace Malvor {
namespace Graphics {

std::string base64Encode(const uint8* bytes, size_t count);

}  // namespace Graphics
}  // namespace Malvor
