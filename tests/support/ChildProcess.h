// Programs a test starts beside the code under test (a session bus, a display, a mail server,
// a stand-in service): started directly without a shell, with standard error on /dev/null, and
// ended (SIGTERM, then SIGKILL after a second) and reaped with the object. Also a short
// command's output, and a bounded wait for a file to appear.
// A child belongs to the test that starts it, and is started and ended on the test's thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sekuvo::test {

class ChildProcess {
 public:
  // Starts args[0] (a full path) with the test's environment; every descriptor without
  // close-on-exec is inherited.
  explicit ChildProcess(const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Runs args[0] (a full path), waits for it and returns what it wrote to standard output; empty
// when it could not start.
std::string CommandOutput(const std::vector<std::string>& args);

// Waits up to `seconds` for `path` to exist.
bool AppearsWithin(const std::string& path, int seconds);

// Ends every process whose command line holds `marker` (a path unique to the test), the way
// the destructor of ChildProcess ends its own, for programs the code under test started.
void EndProcessesMarkedBy(const std::string& marker);

}  // namespace sekuvo::test
