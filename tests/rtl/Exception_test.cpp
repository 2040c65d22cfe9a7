/*
 * Checks how operating system error codes become EOSError exceptions. The code comes either from
 * the caller or from the thread's last error, and the message is the system's text or, if there is
 * none, a general one.
 */
#include "rtl/Exception.h"

#include <gtest/gtest.h>

#include "os/Errors.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

TEST(OSErrorTest, CarriesTheCodeAndTheSystemText) {
  try {
    RaiseOSError(os::kErrorAccessDenied);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), os::kErrorAccessDenied);
    EXPECT_FALSE(e.Message().empty());
    EXPECT_EQ(e.Message(), os::SystemErrorText(os::kErrorAccessDenied));
  }
}

TEST(OSErrorTest, CodeWithoutTextGetsTheGeneralMessage) {
  constexpr uint32_t kUnknown = 0x7654321;
  // Makes sure the system really has no text for this code; otherwise the general message would
  // not be used.
  ASSERT_EQ(os::SystemErrorText(kUnknown), "");
  // The code is written in decimal: 0x7654321 is 124076833.
  EXPECT_EQ(test::MessageOf<EOSError>([] { RaiseOSError(kUnknown); }),
            "System Error.  Code: 124076833.");
}

TEST(OSErrorTest, LastErrorIsTheThreadsLastError) {
  // Set directly before the raise, since another system call in between could replace the last
  // error.
  os::SetLastError(os::kErrorSharingViolation);
  try {
    RaiseLastOSError();
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), os::kErrorSharingViolation);
  }
}

}  // namespace
}  // namespace sekuvo
