// Recognises Wine, for pixel checks that only Windows draws right.
#pragma once

namespace Malvor {
namespace TestSupport {

// True when ntdll exports wine_get_version.
bool runningUnderWine();

// Skips the current test under Wine, naming the platform limitation.
#define DRAWLITH_SKIP_UNDER_WINE(why)                                   \
  do {                                                                  \
    if (::Malvor::TestSupport::runningUnderWine()) GTEST_SKIP() << "Wine: " << why; \
  } while (0)

}  // namespace TestSupport
}  // namespace Malvor
