/*
 * Exercises the handle-based file calls on real files: which pairs of share modes can be open
 * together, which code GetLastError gives after a refusal, and how writing, reading, seeking and
 * truncating work on one handle. Handles sit in a small scope guard, so a failed ASSERT, which
 * leaves the test at once, still closes them. Each expected failure is followed directly by its
 * GetLastError check, before another file call can come between.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

// Closes a handle at the end of a scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(FileHandle handle) : handle_(handle) {}
  // A copy would close the same handle a second time in its destructor.
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  // Runs after a failed open too, with kInvalidFileHandle, so FileClose has to accept that value;
  // ClosedHandleIsInvalid makes the same call.
  ~ScopedHandle() { FileClose(handle_); }
  FileHandle get() const { return handle_; }
  bool valid() const { return handle_ != kInvalidFileHandle; }

 private:
  FileHandle handle_;
};

struct ShareCase {
  FileShare first, second;
  bool secondOpens;
};

const char* ShareName(FileShare share) {
  static constexpr const char* kNames[] = {"compat", "exclusive", "deny write", "deny read",
                                           "deny none"};
  // The numeric value of the share mode is the index, so the names must follow the enumerators'
  // order from 0.
  return kNames[static_cast<int>(share)];
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShareCase.
void PrintTo(const ShareCase& c, std::ostream* out) {
  *out << ShareName(c.first) << " then " << ShareName(c.second)
       << (c.secondOpens ? ": opens" : ": refused");
}

class ShareModeTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareModeTest, SecondHandleIsAllowedOrRefused) {
  test::ScratchDir scratch;
  const std::string file = scratch.WriteFile("questionnaire.txt", "data");
  ScopedHandle first(FileOpen(file, FileAccess::kRead, GetParam().first));
  ASSERT_TRUE(first.valid());
  // `first` must still be open here. Both handles ask for read access only, so the outcome depends
  // on the share modes alone.
  ScopedHandle second(FileOpen(file, FileAccess::kRead, GetParam().second));
  EXPECT_EQ(second.valid(), GetParam().secondOpens);
  if (!GetParam().secondOpens) {
    EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  }
}

// Two kDenyWrite handles coexist like shared locks, while kExclusive and kDenyWrite conflict in
// whichever order they come.
INSTANTIATE_TEST_SUITE_P(
    Table, ShareModeTest,
    ::testing::Values(ShareCase{FileShare::kDenyWrite, FileShare::kDenyWrite, true},
                      ShareCase{FileShare::kDenyWrite, FileShare::kExclusive, false},
                      ShareCase{FileShare::kExclusive, FileShare::kDenyWrite, false},
                      ShareCase{FileShare::kExclusive, FileShare::kExclusive, false},
                      ShareCase{FileShare::kExclusive, FileShare::kDenyRead, false},
                      ShareCase{FileShare::kDenyRead, FileShare::kDenyWrite, false},
                      // Openers that take no lock are not kept out (advisory locks).
                      ShareCase{FileShare::kExclusive, FileShare::kDenyNone, true},
                      ShareCase{FileShare::kDenyNone, FileShare::kExclusive, true},
                      ShareCase{FileShare::kCompat, FileShare::kDenyWrite, true}));

TEST(ShareModeLifetimeTest, LockEndsWithTheHandle) {
  test::ScratchDir scratch;
  const std::string file = scratch.WriteFile("questionnaire.txt", "data");
  {
    ScopedHandle first(FileOpen(file, FileAccess::kRead, FileShare::kExclusive));
    ASSERT_TRUE(first.valid());
  }
  // The inner scope has closed the first handle; while it was open, a second exclusive open would
  // have been refused.
  ScopedHandle again(FileOpen(file, FileAccess::kReadWrite, FileShare::kExclusive));
  EXPECT_TRUE(again.valid());
}

TEST(FileOpenTest, FailuresHaveTheWindowsCodes) {
  test::ScratchDir scratch;
  // A missing last component and a missing directory before it give different codes: missing.txt
  // has an existing parent, missing/file.txt has not.
  const struct {
    std::string path;
    uint32_t code;
  } cases[] = {
      {scratch.At("missing.txt"), kErrorFileNotFound},
      {scratch.At("missing/file.txt"), kErrorPathNotFound},
      {scratch.Path(), kErrorIsDirectory},
      {"/dev/null", kErrorIsDevice},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileOpen(c.path, FileAccess::kRead, FileShare::kDenyNone), kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), c.code) << c.path;
  }
}

TEST(FileHandleTest, WritesReadsSeeksAndTruncates) {
  test::ScratchDir scratch;
  const std::string file = scratch.At("data.bin");
  {
    ScopedHandle created(FileCreate(file));
    ASSERT_TRUE(created.valid());
    EXPECT_EQ(FileWrite(created.get(), "hello world", 11), 11);
    EXPECT_EQ(FileSeek(created.get(), 0, 2), 11);
    // Origin 1 counts from the current position: 11 - 5 = 6, where "world" starts. Origin 2 above
    // counts from the end.
    EXPECT_EQ(FileSeek(created.get(), -5, 1), 6);
    char word[5];
    EXPECT_EQ(FileRead(created.get(), word, 5), 5);
    EXPECT_EQ(std::string(word, 5), "world");
    // At the end a read moves nothing.
    EXPECT_EQ(FileRead(created.get(), word, 5), 0);
    // The argument is the length to keep, whatever the position: 5 leaves "hello".
    EXPECT_TRUE(FileTruncate(created.get(), 5));
    EXPECT_TRUE(FileSync(created.get()));
    EXPECT_EQ(FileSeek(created.get(), 0, 3), -1);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
  EXPECT_EQ(test::ReadFileContents(file), "hello");
  // Creating again truncates.
  ScopedHandle recreated(FileCreate(file));
  ASSERT_TRUE(recreated.valid());
  // Read while the handle is still open, so the file is emptied by the creation and not by the
  // close.
  EXPECT_EQ(test::ReadFileContents(file), "");
}

TEST(FileHandleTest, ReadOnlyHandleRefusesWrites) {
  test::ScratchDir scratch;
  const std::string file = scratch.WriteFile("data.bin", "abc");
  ScopedHandle reader(FileOpen(file, FileAccess::kRead, FileShare::kDenyNone));
  ASSERT_TRUE(reader.valid());
  // Failure is -1, which keeps it apart from a count of 0 bytes.
  EXPECT_EQ(FileWrite(reader.get(), "x", 1), -1);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(test::ReadFileContents(file), "abc");
}

TEST(FileHandleTest, FullDeviceReportsDiskFull) {
  // Devices are refused by name; the write path is shown on a handle opened directly.
  ScopedHandle full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (!full.valid()) GTEST_SKIP() << "/dev/full is not available";
  // On Linux a write to /dev/full fails with ENOSPC, which has to come out as kErrorDiskFull.
  EXPECT_EQ(FileWrite(full.get(), "data", 4), -1);
  EXPECT_EQ(GetLastError(), kErrorDiskFull);
}

TEST(FileHandleTest, ClosedHandleIsInvalid) {
  char byte;
  EXPECT_EQ(FileRead(kInvalidFileHandle, &byte, 1), -1);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  FileClose(kInvalidFileHandle);
}

}  // namespace
}  // namespace sekuvo::os
