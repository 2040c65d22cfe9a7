// Other programs started by this one, with an argument vector and no shell in between.
//
// A ChildProcess stands for one started program until it has been waited for; it is owned by
// whoever started it (unique_ptr). Destroying it does not end the program. Any thread may start
// programs; one ChildProcess is used by one thread at a time. Failures leave a Windows-style
// code in the thread's last error (os/Errors.h); nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sekuvo::os {

// Hardens the running process for the secrets it handles, once at start: no core dump (the
// process is not dumpable and its core size limit is 0), and writing to a pipe whose reader
// has gone fails with an error instead of ending the process.
void HardenProcess();

// Gives the program standard output and error where its starter can read them, once at start:
// on Windows, a windowed program keeps the handles its starter gave it (a calling program's
// pipes or files) and otherwise writes to the console it was started from, if any; elsewhere
// the streams are there already and nothing changes.
void ConnectStandardStreams();

// Wait without a time limit.
inline constexpr uint32_t kInfiniteWait = 0xFFFFFFFF;

class ChildProcess {
 public:
  // Starts `program` with `arguments` (the program gets its own name as first argument, then
  // these), with the process environment, in `workingDirectory` when that is not empty. A
  // program name without a separator is looked up in $PATH; a relative path is taken against
  // the current directory. Nullptr when the program cannot be started: kErrorFileNotFound for
  // a missing program, kErrorAccessDenied for one that may not be run, kErrorDirectory for a
  // missing working directory.
  static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const std::string& workingDirectory = {});

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Collects the program's exit status when it has ended; a program still running goes on.
  ~ChildProcess();

  // Waits up to `timeoutMilliseconds` for the program to end: true when it has ended, false
  // with kErrorTimeout when it still runs.
  bool Wait(uint32_t timeoutMilliseconds);
  // The exit code of an ended program: its exit status, or 128 + the signal number when a
  // signal ended it. Nothing while it runs.
  std::optional<uint32_t> ExitCode();
  // Ends the program at once (TerminateProcess). True when it has ended or already had.
  bool Kill();

  uint32_t Id() const;

 private:
  // What the back end holds of the started program: its process id on POSIX, its process
  // handle on Windows (an id alone could name another process once this one has gone).
  struct Native;
  explicit ChildProcess(std::unique_ptr<Native> native);
  // The back end's start, for a program named and a working directory that exists.
  static std::unique_ptr<ChildProcess> Spawn(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const std::string& workingDirectory);
  // Takes the exit status when the program has ended; with `block` waits for that.
  bool Collect(bool block);

  std::unique_ptr<Native> native_;
  std::optional<uint32_t> exitCode_;
};

}  // namespace sekuvo::os
