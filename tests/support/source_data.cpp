#include "tests/support/source_data.h"

#include <cstdio>
#include <cstdlib>

namespace Malvor {
namespace TestSupport {

std::string readSourceFile(const std::string& path) {
  const char* root = std::getenv("DRAWLITH_SOURCE_DIR");
  if (!root) return std::string();
  std::FILE* file = std::fopen((std::string(root) + "/" + path).c_str(), "rb");
  if (!file) return std::string();
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  std::fclose(file);
  return text;
}

}  // namespace TestSupport
}  // namespace Malvor
