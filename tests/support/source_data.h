// Reads fixture files from the source tree, which ctest names in
// DRAWLITH_SOURCE_DIR.
#pragma once

#include <string>

namespace Malvor {
namespace TestSupport {

// The bytes of the file at `path` below the source tree's root; empty when
// the root is not named or the file cannot be read.
std::string readSourceFile(const std::string& path);

}  // namespace TestSupport
}  // namespace Malvor
