/*
 * Checks the translation between errno values and Windows-style error codes, the texts for those
 * codes, and the last-error value. Two tables drive the translation, one from errno to code and
 * one from code to text. The remaining tests cover the form of a text and the last error, which a
 * thread sets and reads for itself.
 */
#include "os/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace sekuvo::os {
namespace {

struct ErrnoCase {
  int errnoValue;
  uint32_t code;
};

void PrintTo(const ErrnoCase& c, std::ostream* out) {
  *out << "errno " << c.errnoValue << " -> code " << c.code;
}

class ErrorFromErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrorFromErrnoTest, MapsToTheWindowsCode) {
  EXPECT_EQ(ErrorFromErrno(GetParam().errnoValue), GetParam().code);
}

// Several errno values may share a code: EACCES, EPERM and EISDIR all become access denied, so the
// original errno cannot be recovered from the code.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorFromErrnoTest,
    ::testing::Values(ErrnoCase{0, kErrorSuccess}, ErrnoCase{ENOENT, kErrorFileNotFound},
                      ErrnoCase{ENOTDIR, kErrorPathNotFound}, ErrnoCase{EACCES, kErrorAccessDenied},
                      ErrnoCase{EPERM, kErrorAccessDenied}, ErrnoCase{EISDIR, kErrorAccessDenied},
                      ErrnoCase{ENOSPC, kErrorDiskFull}, ErrnoCase{EFBIG, kErrorDiskFull},
                      ErrnoCase{EEXIST, kErrorFileExists}, ErrnoCase{EBADF, kErrorInvalidHandle},
                      ErrnoCase{EMFILE, kErrorTooManyOpenFiles},
                      ErrnoCase{ENOMEM, kErrorNotEnoughMemory},
                      ErrnoCase{EROFS, kErrorWriteProtect}, ErrnoCase{EIO, kErrorReadFault},
                      ErrnoCase{ENAMETOOLONG, kErrorFilenameExceedRange},
                      ErrnoCase{EBUSY, kErrorBusy}, ErrnoCase{EINVAL, kErrorInvalidParameter},
                      ErrnoCase{ENOTEMPTY, kErrorDirNotEmpty},
                      ErrnoCase{EXDEV, kErrorNotSameDevice},
                      // Without a Windows counterpart.
                      ErrnoCase{ECHILD, kErrorInvalidFunction}));

// Pairs a code with the errno whose strerror text it should produce.
struct TextCase {
  uint32_t code;
  int errnoValue;  // 0: the code has no text
};

void PrintTo(const TextCase& c, std::ostream* out) {
  *out << "code " << c.code << " -> errno " << c.errnoValue;
}

class SystemErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SystemErrorTextTest, IsTheMatchingStrerrorTextOrNone) {
  const TextCase& c = GetParam();
  // Compared with strerror itself and not with fixed wording, which differs between C libraries
  // and locales.
  EXPECT_EQ(SystemErrorText(c.code), c.errnoValue ? std::strerror(c.errnoValue) : "");
}

// Not the reverse of the table above: ENOTDIR maps to kErrorPathNotFound, yet that code takes its
// text from ENOENT. A code without a matching errno, or an unknown one such as 12345, gives an
// empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemErrorTextTest,
    ::testing::Values(TextCase{kErrorFileNotFound, ENOENT}, TextCase{kErrorPathNotFound, ENOENT},
                      TextCase{kErrorAccessDenied, EACCES}, TextCase{kErrorDiskFull, ENOSPC},
                      TextCase{kErrorFileExists, EEXIST}, TextCase{kErrorModNotFound, ENOENT},
                      TextCase{kErrorBadExeFormat, ENOEXEC},
                      TextCase{kErrorSharingViolation, EWOULDBLOCK},
                      TextCase{kErrorProcNotFound, 0}, TextCase{kErrorInvalidData, 0},
                      TextCase{kErrorNoData, 0}, TextCase{kErrorNoMoreItems, 0},
                      TextCase{kErrorCantRead, 0}, TextCase{12345, 0}));

TEST(SystemErrorTextTest, HasNoTrailingLineBreak) {
  const std::string text = SystemErrorText(kErrorAccessDenied);
  ASSERT_FALSE(text.empty());
  // Windows' own system messages end in a line break; these must not, so they can be placed inside
  // a longer line.
  EXPECT_NE(text.back(), '\n');
}

TEST(LastErrorTest, IsKeptPerThread) {
  // Set before the thread starts, so the check inside shows that a new thread begins with success
  // and does not inherit this value.
  SetLastError(kErrorAccessDenied);
  std::thread other([] {
    EXPECT_EQ(GetLastError(), kErrorSuccess);
    SetLastError(kErrorDiskFull);
  });
  // Joining first ensures the other thread has already stored its own code when this thread's
  // value is checked.
  other.join();
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(LastErrorTest, SetFromErrnoReturnsTheCode) {
  // Assigned directly before the call, because library calls in between could change errno.
  errno = EROFS;
  EXPECT_EQ(SetLastErrorFromErrno(), kErrorWriteProtect);
  EXPECT_EQ(GetLastError(), kErrorWriteProtect);
}

}  // namespace
}  // namespace sekuvo::os
