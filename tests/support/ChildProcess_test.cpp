// Programs started beside a test end with their object, with everything they started in turn,
// and also when the test process dies without ending them.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

// Waits up to ten seconds for `pid`, which is not this process's child, to be gone.
bool GoneWithin(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    std::string state;
    if (!std::getline(stat, field, ')') || !(stat >> state) || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The number a program put into `path` (whole, by a rename), once it has.
pid_t PidIn(const std::string& path) {
  return AppearsWithin(path, 10) ? std::stoi(ReadFileContents(path)) : -1;
}

TEST(StartedProgram, EndsWhatTheProgramStartedAsWell) {
  const ScratchDir dir;
  pid_t grandchild = -1;
  {
    const ChildProcess shell({"/bin/sh", "-c",
                              "sleep 300 & echo $! > " + dir.At("pid.tmp") + " && mv " +
                                  dir.At("pid.tmp") + " " + dir.At("pid") + "; wait"});
    ASSERT_TRUE(shell.Started());
    grandchild = PidIn(dir.At("pid"));
    ASSERT_GT(grandchild, 0);
  }
  EXPECT_TRUE(GoneWithin(grandchild));
}

TEST(StartedProgram, EndsWhenTheTestProcessDies) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t test = fork();
  if (test == 0) {
    // A test process that dies without ending its program, as one a time-out kills.
    const auto* program = new ChildProcess({"/bin/sleep", "300"});
    const pid_t pid = program->Pid();
    _exit(write(report[1], &pid, sizeof pid) == sizeof pid ? 0 : 1);
  }
  close(report[1]);
  pid_t program = -1;
  ASSERT_EQ(read(report[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  close(report[0]);
  waitpid(test, nullptr, 0);
  ASSERT_GT(program, 0);
  EXPECT_TRUE(GoneWithin(program));
}

TEST(StartedProgram, SaysHowTheProgramEnded) {
  const ChildProcess failing({"/bin/sh", "-c", "exit 3"});
  ASSERT_TRUE(failing.Started());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (failing.Running() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(failing.ExitText(), "exit status 3");

  const ChildProcess missing({"/nonexistent/program"});
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.ExitText(), "not started");
}

}  // namespace
}  // namespace sekuvo::test
