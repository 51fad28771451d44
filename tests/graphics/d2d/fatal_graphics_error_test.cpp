/*
 * Checks the fatal graphics notice: a fixed lead followed by the error code in hex, cut to the
 * buffer it is given. The death test then follows fatalGraphicsError through the installed notice
 * function to the failing exit.
 */
#include "graphics/d2d/fatal_graphics_error.h"

#include "tests/support/unattended_fatal_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

const char kLead[] =
    "The application has to be shut down because of a serious graphic driver related issue.\n"
    "If this problem persists please write down the following error code and contact Malvor Technical Support.\n"
    "Error code = 0x";

}  // namespace

TEST(FatalGraphicsError, TextShowsTheCodeInLowerCaseHexWithoutLeadingZeros) {
  struct Case {
    // The code is signed but its bits are printed as unsigned, so -1 reads ffffffff.
    int32 code;
    const char* hex;
  };
  const Case cases[] = {
      {2, "2"},
      {0, "0"},
      {static_cast<int32>(0x887A0005), "887a0005"},
      {static_cast<int32>(0x80004005), "80004005"},
      {0x00ABCDEF, "abcdef"},
      {-1, "ffffffff"},
  };
  for (const Case& c : cases) {
    char text[1024];
    formatFatalErrorText(c.code, text, sizeof(text));
    EXPECT_EQ(std::string(kLead) + c.hex, text) << c.hex;
  }
}

TEST(FatalGraphicsError, ShortBufferIsTruncatedAndTerminated) {
  // Eight bytes hold seven characters and the terminating zero, which leaves "The app".
  char text[8];
  formatFatalErrorText(2, text, sizeof(text));
  EXPECT_EQ("The app", std::string(text));
}

TEST(FatalGraphicsErrorDeathTest, ShowsTheNoticeThenEndsTheProcess) {
  // In this style the child process runs the test binary afresh instead of continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern has "~" where kLead has line breaks.
  EXPECT_EXIT(
      {
        setFatalErrorNotice(TestSupport::printFatalErrorNotice);
        fatalGraphicsError(static_cast<int32>(0x887A0007));
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "\\[Unrecoverable Error\\] The application has to be shut down because of a serious graphic driver "
      "related issue\\.~If this problem persists .* Malvor Technical Support\\.~Error code = 0x887a0007\n");
}
