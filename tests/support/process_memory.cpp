/*
 * Measures the process's memory in two ways: a walk over its regions for what is committed now,
 * and a system query for the peak.
 */
#include "tests/support/process_memory.h"

#include <windows.h>
#include <winternl.h>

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
    // Steps to the region's end, so each region is counted once and free gaps are crossed whole.
    address = static_cast<char*>(region.BaseAddress) + region.RegionSize;
  }
  return committed;
}

uint64_t peakAddressSpaceBytes() {
  // Wine fills the counters from the kernel's own peak.
  VM_COUNTERS counters = {};
  using Query = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  // Negative NTSTATUS values are failures; 0 then means unknown, not an empty address space.
  if (!query || query(GetCurrentProcess(), ProcessVmCounters, &counters, sizeof counters, nullptr) < 0) return 0;
  return counters.PeakVirtualSize;
}

}  // namespace TestSupport
}  // namespace Malvor
