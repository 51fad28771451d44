// The end of the road for a graphics-driver failure the library cannot work
// around: the user is told why, then the process ends.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace Graphics {

// Tells the user about an unrecoverable driver failure (a message box titled
// "Unrecoverable Error" with the code in lower-case hexadecimal), then ends
// the process at once with a failure status: no destructors, no exit
// handlers, no return.
[[noreturn]] void fatalGraphicsError(int32 code);

// Who shows the text before the process ends. The library shows a message
// box; a program that cannot wait for a user (an unattended test run) puts
// its own notice in place. The process ends after the notice either way.
using FatalErrorNotice = void (*)(const char* text, const char* caption);

// Installs `notice` (null restores the message box) and returns the one that
// was in place. Internal: not exported from the DLL.
FatalErrorNotice setFatalErrorNotice(FatalErrorNotice notice);

// The message text for `code`, as the notice receives it, written into
// `buffer` (truncated to `size` characters including the terminator).
void formatFatalErrorText(int32 code, char* buffer, uint32 size);

}  // namespace Graphics
}  // namespace Malvor
