/*
 * Alternates between draining the message queue and short sleeps until the time is up.
 */
#include "tests/support/message_pump.h"

#include <windows.h>

namespace Malvor {
namespace TestSupport {

void pumpMessages(int milliseconds) {
  DWORD end = GetTickCount() + DWORD(milliseconds);
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Yields the processor; the signed difference below survives tick wraparound.
    Sleep(5);
  } while (int(end - GetTickCount()) > 0);
}

}  // namespace TestSupport
}  // namespace Malvor
