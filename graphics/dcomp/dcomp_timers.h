// The process-wide table of composition timers: thread timers that fire
// once in the message loop of the thread that set them.
#pragma once

#include "graphics/dcomp/dcomp_context.h"

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

// Sets a thread timer that runs `callback` once; its id, or 0 when the system
// set none or memory ran out.
uint64 setThreadTimer(uint32 milliseconds, TimerCallback callback);
// Stops a timer that has not fired yet; anything else does nothing.
void killThreadTimer(uint64 timerId);

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
