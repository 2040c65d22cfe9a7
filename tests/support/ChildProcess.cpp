/*
 * Starts programs with posix_spawn and ends them again. An object keeps the process id of its
 * child from the constructor until the destructor ends and reaps it, while a short command is run,
 * read to its end and reaped within one call. The same ending routine also serves processes found
 * by searching /proc, which need not be children of the test.
 */
#include "tests/support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace sekuvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers refer to the strings in `args`, which must outlive the result. posix_spawn needs
// the closing null pointer.
std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Signal 0 only checks that the process can be signalled. A child that has ended but is not yet
// reaped still counts as alive.
bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

// SIGTERM, up to a second for it to end, then SIGKILL.
void End(pid_t pid) {
  kill(pid, SIGTERM);
  const auto end = Clock::now() + std::chrono::seconds(1);
  while (Alive(pid) && Clock::now() < end) {
    int status = 0;
    // Reaping here is what lets the wait end early for a child. For a process that is not a child
    // waitpid fails, and the loop ends through Alive instead.
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv = ArgvOf(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  End(pid_);
  int status = 0;
  // Collects a child that had to be killed; if End has already reaped it, this call just fails at
  // once.
  waitpid(pid_, &status, 0);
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
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  // The path is looked for before the clock, so even a wait of 0 seconds checks once.
  while (!std::filesystem::exists(path)) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void EndProcessesMarkedBy(const std::string& marker) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only the all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    // The arguments are separated by zero bytes here, so a marker matches only within a single
    // argument.
    const std::string commandLine((std::istreambuf_iterator<char>(in)), {});
    const pid_t pid = std::atoi(name.c_str());
    // The test's own command line may hold the marker too, so its process is left out.
    if (pid != getpid() && commandLine.find(marker) != std::string::npos) End(pid);
  }
}

}  // namespace sekuvo::test
