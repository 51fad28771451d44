#include "tests/support/unattended_fatal_error.h"

#include "graphics/d2d/fatal_graphics_error.h"

#include <cstdio>
#include <string>

namespace Malvor {
namespace TestSupport {

void printFatalErrorNotice(const char* text, const char* caption) {
  std::string joined(text);
  for (char& c : joined)
    if (c == '\n') c = '~';
  std::fprintf(stderr, "[%s] %s\n", caption, joined.c_str());
  std::fflush(stderr);
}

void installUnattendedFatalErrorNotice() { Graphics::setFatalErrorNotice(printFatalErrorNotice); }

}  // namespace TestSupport
}  // namespace Malvor

namespace {
// Every test program runs unattended: a fatal graphics error is printed, not
// shown in a message box that would wait for a click.
const bool unattendedInstalled = (Malvor::TestSupport::installUnattendedFatalErrorNotice(), true);
}  // namespace
