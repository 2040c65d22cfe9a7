// Programs a test starts beside the code under test (a session bus, a display, a mail server,
// a stand-in service): started directly without a shell, each in a process group of its own,
// with standard error in a log file of the caller's choice (/dev/null unless one is named), and
// ended with the object: SIGTERM to the whole group, SIGKILL after a grace period, and the
// program reaped. A program is also killed when the test process dies first (a time-out of the
// test runner), so that it never outlives the test holding a display, a socket or a prefix.
// Also a short command's output, a bounded wait for a file to appear, and the ending of
// processes the code under test started itself.
//
// Objects belong to the thread that made them, which must outlive the program: the kernel ends
// the program when that thread ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace sekuvo::test {

// Environment variables as name and value.
using Variables = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
 public:
  // Starts args[0] (a full path) with the test's environment, each variable of `changes` set
  // over it; every descriptor without close-on-exec is inherited. Standard error goes to
  // `logFile`, appended to.
  explicit ChildProcess(const std::vector<std::string>& args,
                        const std::string& logFile = "/dev/null", const Variables& changes = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // True while the program runs. An ended program is collected only by the destructor, so
  // that its id stays its own until then.
  bool Running() const;
  // How the program ended ("exit status 1", "killed by signal 9"), or "running".
  std::string ExitText() const;

 private:
  pid_t pid_ = -1;
};

// Runs args[0] (a full path), waits for it and returns what it wrote to standard output; empty
// when it could not start.
std::string CommandOutput(const std::vector<std::string>& args);

// Waits up to `seconds` for `path` to exist.
bool AppearsWithin(const std::string& path, int seconds);

// Ends every process whose command line holds `marker` (a path unique to the test), the way
// the destructor of ChildProcess ends its own, for programs the code under test started, and
// waits until they are gone.
void EndProcessesMarkedBy(const std::string& marker);

}  // namespace sekuvo::test
