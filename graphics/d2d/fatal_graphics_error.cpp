/*
 * Formats an error code into a message, hands it to the installed notice and ends the process. The
 * notice is one process-wide atomic pointer, so it can be swapped while another thread reads it.
 */
#include "graphics/d2d/fatal_graphics_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Malvor {
namespace Graphics {

namespace {

void showMessageBox(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

// Never null, since setFatalErrorNotice replaces null with the message box; the call below relies
// on that.
std::atomic<FatalErrorNotice> currentNotice{showMessageBox};

}  // namespace

FatalErrorNotice setFatalErrorNotice(FatalErrorNotice notice) {
  return currentNotice.exchange(notice ? notice : showMessageBox);
}

void formatFatalErrorText(int32 code, char* buffer, uint32 size) {
  if (!buffer || size == 0) return;
  // The code prints as unsigned, so a negative HRESULT such as E_FAIL appears as 0x80004005.
  std::snprintf(buffer, size,
                "The application has to be shut down because of a serious graphic driver related issue.\n"
                "If this problem persists please write down the following error code and contact Malvor "
                "Technical Support.\n"
                "Error code = 0x%x",
                static_cast<unsigned>(code));
}

void fatalGraphicsError(int32 code) {
  char text[1024];
  formatFatalErrorText(code, text, sizeof(text));
  currentNotice.load()(text, "Unrecoverable Error");
  // Whatever state led here may be corrupt: run nothing of the process's own.
  TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
  // Reached only if TerminateProcess returns, and keeps the promise of [[noreturn]].
  std::abort();
}

}  // namespace Graphics
}  // namespace Malvor
