// How much memory the test process holds, to check that an operation's
// allocations stay bounded.
#pragma once

#include <cstdint>

namespace Malvor {
namespace TestSupport {

// The bytes of the process's address space that are committed, found by
// walking it (Wine's process counters leave the private bytes at 0).
uint64_t committedBytes();

// The most address space the process has held at any moment so far: an
// allocation that came and went inside one call still shows here.
uint64_t peakAddressSpaceBytes();

}  // namespace TestSupport
}  // namespace Malvor
