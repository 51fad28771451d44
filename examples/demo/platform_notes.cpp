#include "examples/demo/platform_notes.h"

#include <windows.h>

#include <cstring>

namespace DemoHost {

bool runsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

const char* wineLimitations(const char* backEnd) {
  // Wine's Direct2D and GDI+ draw every shape aliased, whatever the device
  // asks; text keeps its antialiasing. GDI draws shapes aliased everywhere.
  if (std::strcmp(backEnd, "DComp") == 0 || std::strcmp(backEnd, "D2D") == 0)
    return "shape and path edges are not antialiased (Wine's Direct2D ignores the antialias mode)";
  if (std::strcmp(backEnd, "GDI+") == 0)
    return "shape and path edges are not antialiased (Wine's GDI+ ignores SmoothingModeAntiAlias)";
  return nullptr;
}

}  // namespace DemoHost
