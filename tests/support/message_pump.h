// Lets the thread's windows, timers and presents run for a while.
#pragma once

namespace Malvor {
namespace TestSupport {

// Dispatches the calling thread's messages for at least `milliseconds`.
void pumpMessages(int milliseconds);

}  // namespace TestSupport
}  // namespace Malvor
