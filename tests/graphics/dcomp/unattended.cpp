// Every test of this program runs unattended.
#include "tests/support/unattended_fatal_error.h"

namespace {
const bool installed = (Malvor::TestSupport::installUnattendedFatalErrorNotice(), true);
}
