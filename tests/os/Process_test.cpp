/*
 * Starts real programs and follows them from start through wait or kill to the exit code. Start
 * returns null and sets the last error when the program could not be run, so these failures show
 * up before any Wait. After a successful start, ExitCode stays empty while the program is still
 * running.
 */
#include "os/Process.h"

#include <gtest/gtest.h>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

TEST(ChildProcessTest, ReportsTheExitCode) {
  for (const std::string program : {"sh", "/bin/sh"}) {
    auto child = ChildProcess::Start(program, {"-c", "exit 3"});
    ASSERT_NE(child, nullptr) << program;
    ASSERT_TRUE(child->Wait(kInfiniteWait));
    EXPECT_EQ(child->ExitCode(), 3u) << program;
  }
}

TEST(ChildProcessTest, MissingProgramOrDirectoryIsNotStarted) {
  test::ScratchDir scratch;
  const struct {
    std::string program;
    std::string workingDirectory;
    uint32_t code;
  } cases[] = {
      {"sekuvo-no-such-program", "", kErrorFileNotFound},
      {scratch.At("no-such-program"), "", kErrorFileNotFound},
      {scratch.WriteFile("not-executable", "#!/bin/sh\n"), "", kErrorAccessDenied},
      {"sh", scratch.At("missing"), kErrorDirectory},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChildProcess::Start(c.program, {}, c.workingDirectory), nullptr) << c.program;
    EXPECT_EQ(GetLastError(), c.code) << c.program;
  }
}

TEST(ChildProcessTest, ArgumentsReachTheProgramUnchangedInItsDirectory) {
  test::ScratchDir scratch;
  // Blanks, quotes and shell characters are plain text: there is no shell in between.
  const std::string tricky = "a b;$(touch injected)'\"*";
  // The sh after the script becomes $0, which makes the tricky text $1. The relative out.txt lands
  // in the scratch directory because that is where the child is started.
  auto child = ChildProcess::Start(
      "/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$PWD\" > out.txt", "sh", tricky}, scratch.Path());
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->Wait(kInfiniteWait));
  EXPECT_EQ(child->ExitCode(), 0u);
  EXPECT_EQ(test::ReadFileContents(scratch.At("out.txt")), tricky + "|" + scratch.Path());
  EXPECT_FALSE(FileExists(scratch.At("injected")));
}

TEST(ChildProcessTest, WaitTimesOutAndKillEndsTheProgram) {
  auto child = ChildProcess::Start("sleep", {"30"});
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->Wait(10));
  EXPECT_EQ(GetLastError(), kErrorTimeout);
  EXPECT_EQ(child->ExitCode(), std::nullopt);
  ASSERT_TRUE(child->Kill());
  // A program ended by a signal reports 128 plus the signal number; SIGKILL is 9, so 137.
  EXPECT_EQ(child->ExitCode(), 128u + 9u);
  // Killing a program that has already ended counts as success.
  EXPECT_TRUE(child->Kill());
}

}  // namespace
}  // namespace sekuvo::os
