#include "tests/support/process_memory.h"

#include <windows.h>

namespace Malvor {
namespace TestSupport {

uint64_t committedBytes() {
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  uint64_t committed = 0;
  auto* address = static_cast<char*>(system.lpMinimumApplicationAddress);
  MEMORY_BASIC_INFORMATION region = {};
  while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof(region))) {
    if (region.State == MEM_COMMIT) committed += region.RegionSize;
    address = static_cast<char*>(region.BaseAddress) + region.RegionSize;
  }
  return committed;
}

}  // namespace TestSupport
}  // namespace Malvor
