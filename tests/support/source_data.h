// Reads the tests' fixture files, which the build places beside the test
// programs below their path in the source tree.
#pragma once

#include <string>

namespace Malvor {
namespace TestSupport {

// The bytes of the fixture at `path` (relative to the source tree's root,
// e.g. "tests/graphics/recorder/data/x.xml"), read from the folder of the
// running program; empty when it cannot be read.
std::string readDataFile(const std::string& path);

// The full path of that fixture file or folder beside the running program;
// empty when the program's folder cannot be told.
std::wstring dataFilePath(const std::string& path);

}  // namespace TestSupport
}  // namespace Malvor
