#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

extern char** environ;

namespace sekuvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// How long a program may take to end after SIGTERM (an X server removes its socket, a bus its
// address) before it is killed; generous, for a loaded machine.
constexpr auto kGrace = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);

// The pointers refer to the strings in `args`, which must outlive the result. posix_spawn needs
// the closing null pointer.
std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Whether the child `pid` has ended, without collecting it, so that its id stays its own (and
// its process group's) until it is reaped. Fills `info` when it has.
bool Ended(pid_t pid, siginfo_t& info) {
  info = {};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// A file of /proc, empty when the process it describes has gone (reading it then fails with
// ESRCH, which the standard streams would throw).
std::string ProcFile(const std::filesystem::path& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// A process that is not the caller's child has ended (or only waits to be collected).
bool Gone(pid_t pid) {
  const std::string stat = ProcFile("/proc/" + std::to_string(pid) + "/stat");
  // The name in field 2 may hold blanks; the state follows its closing parenthesis.
  const size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 2 >= stat.size()) return true;
  return stat[end + 2] == 'Z' || stat[end + 2] == 'X';
}

// Waits up to `limit` for `ended`.
template <typename Predicate>
bool WaitFor(Predicate ended, std::chrono::steady_clock::duration limit) {
  const auto end = Clock::now() + limit;
  while (!ended()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// SIGTERM to the child's whole group, the grace period for its leader, then SIGKILL to what is
// left of the group (the leader not yet collected keeps the group's id from being reused), and
// the leader collected.
void EndChildGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  siginfo_t info;
  WaitFor([&] { return Ended(pid, info); }, kGrace);
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The same for a process that is not the caller's child: it is gone once it is a zombie.
void EndProcess(pid_t pid) {
  kill(pid, SIGTERM);
  if (WaitFor([&] { return Gone(pid); }, kGrace)) return;
  kill(pid, SIGKILL);
  WaitFor([&] { return Gone(pid); }, kGrace);
}

// The test's environment with `changes` set over it, as "NAME=value" entries.
std::vector<std::string> EnvironmentWith(const Variables& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool changed = std::any_of(changes.begin(), changes.end(),
                                     [&](const auto& change) { return change.first == name; });
    if (!changed) entries.emplace_back(text);
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& logFile,
                           const Variables& changes) {
  std::vector<char*> argv = ArgvOf(args);
  // Made before the fork: the child may only make async-signal-safe calls.
  const std::vector<std::string> environment = EnvironmentWith(changes);
  std::vector<char*> envp = ArgvOf(environment);
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int failure[2];
  if (pipe2(failure, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the test died before the line above
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0) dup2(log, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = write(failure[1], &error, sizeof error);
    _exit(127);
  }
  close(failure[1]);
  int error = 0;
  ssize_t got = -1;
  if (pid > 0) {
    while ((got = read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
  }
  close(failure[0]);
  if (pid < 0) return;
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    return;
  }
  setpgid(pid, pid);  // also from here, so that the group exists whichever side runs first
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) EndChildGroup(pid_);
}

bool ChildProcess::Running() const {
  siginfo_t info;
  return pid_ > 0 && !Ended(pid_, info);
}

std::string ChildProcess::ExitText() const {
  if (pid_ <= 0) return "not started";
  siginfo_t info;
  if (!Ended(pid_, info)) return "running";
  return info.si_code == CLD_EXITED ? "exit status " + std::to_string(info.si_status)
                                    : "killed by signal " + std::to_string(info.si_status);
}

std::string CommandOutput(const std::vector<std::string>& args) {
  int out[2];
  // Close-on-exec keeps both pipe ends out of the command; the copy that adddup2 makes on standard
  // output stays open in it.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  std::vector<char*> argv = ArgvOf(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // As long as this process held the write end, the read loop would never see the end of the
  // output.
  close(out[1]);
  std::string output;
  if (error == 0) {
    char buffer[4096];
    // Reading comes before waitpid: a command that fills the pipe would otherwise block while this
    // process waits for it.
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  return output;
}

bool AppearsWithin(const std::string& path, int seconds) {
  return WaitFor([&] { return std::filesystem::exists(path); }, std::chrono::seconds(seconds));
}

void EndProcessesMarkedBy(const std::string& marker) {
  // A process ended during a pass may have started another just before, whose number can lie
  // behind the pass once process numbers wrap around; passes repeat until one ends nothing
  // (a few at most: a process that outlives its SIGKILL is not waited for forever).
  bool endedOne = true;
  for (int pass = 0; endedOne && pass < 8; ++pass) {
    endedOne = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string commandLine = ProcFile(entry.path() / "cmdline");
      const pid_t pid = std::atoi(name.c_str());
      if (pid != getpid() && commandLine.find(marker) != std::string::npos && !Gone(pid)) {
        EndProcess(pid);
        endedOne = true;
      }
    }
  }
}

}  // namespace sekuvo::test
