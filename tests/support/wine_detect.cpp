/*
 * Asks the ntdll already loaded in the process, so nothing is loaded or released.
 */
#include "tests/support/wine_detect.h"

#include <windows.h>

namespace Malvor {
namespace TestSupport {

bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace TestSupport
}  // namespace Malvor
