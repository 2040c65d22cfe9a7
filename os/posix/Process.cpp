// Started programs through posix_spawn: no shell, the caller's argument vector, default signal
// handling and an empty signal mask in the child.
#include "os/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"

extern char** environ;

namespace sekuvo::os {

struct ChildProcess::Native {
  pid_t pid;
};

namespace {

// Polling steps of a timed wait: short at first for quick programs, then coarser.
constexpr uint32_t kFirstPollMilliseconds = 1;
constexpr uint32_t kLongestPollMilliseconds = 50;

// The spawn attributes and file actions, released with this object.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    // Signals this program ignores (a broken pipe, say) are not ignored by the child.
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  int ChangeDirectory(const std::string& dir) {
    return posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }
  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
};

uint32_t ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + static_cast<uint32_t>(WTERMSIG(status));
  return static_cast<uint32_t>(WEXITSTATUS(status));
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& workingDirectory) {
  const bool isPath = program.find(kPathDelimiter) != std::string::npos;
  // Resolved here, so that a working directory for the child does not change which file runs.
  const std::string file = isPath ? FullPathName(program) : program;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (!workingDirectory.empty()) {
    if (const int error = setup.ChangeDirectory(workingDirectory); error != 0) {
      SetLastError(ErrorFromErrno(error));
      return nullptr;
    }
  }
  pid_t pid = 0;
  const int error = isPath ? posix_spawn(&pid, file.c_str(), setup.actions(), setup.attributes(),
                                         argv.data(), environ)
                           : posix_spawnp(&pid, file.c_str(), setup.actions(), setup.attributes(),
                                          argv.data(), environ);
  if (error != 0) {
    SetLastError(ErrorFromErrno(error));
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::make_unique<Native>(Native{pid})));
}

ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}

ChildProcess::~ChildProcess() { Collect(false); }

bool ChildProcess::Collect(bool block) {
  if (exitCode_) return true;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(native_->pid, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == native_->pid) {
    exitCode_ = ExitCodeOf(status);
    return true;
  }
  if (result < 0) SetLastErrorFromErrno();
  return false;
}

bool ChildProcess::Wait(uint32_t timeoutMilliseconds) {
  if (timeoutMilliseconds == kInfiniteWait) return Collect(true);
  const uint32_t start = GetTickCount();
  uint32_t step = kFirstPollMilliseconds;
  for (;;) {
    if (Collect(false)) return true;
    const uint32_t elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) break;
    Sleep(std::min(step, timeoutMilliseconds - elapsed));
    step = std::min(step * 2, kLongestPollMilliseconds);
  }
  SetLastError(kErrorTimeout);
  return false;
}

bool ChildProcess::Kill() {
  if (Collect(false)) return true;
  // The program has not been collected yet, so its id cannot belong to another process.
  if (kill(native_->pid, SIGKILL) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return Collect(true);
}

uint32_t ChildProcess::Id() const { return static_cast<uint32_t>(native_->pid); }

}  // namespace sekuvo::os
