// Test programs cannot wait for someone to close a message box: an
// unrecoverable graphics error prints its text to stderr instead (the
// process still ends).
#pragma once

namespace Malvor {
namespace TestSupport {

// Prints "[caption] text" to stderr, the text's lines joined with '~'.
void printFatalErrorNotice(const char* text, const char* caption);

// Puts printFatalErrorNotice in place of the message box.
void installUnattendedFatalErrorNotice();

}  // namespace TestSupport
}  // namespace Malvor
