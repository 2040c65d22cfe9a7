/*
 * Starts a child process with its standard streams on files in the home, polls it until it ends
 * and turns its wait status and those files into a result. The constructor makes the folders and
 * fills the variable map; the hive writers and SetEnvironment then prepare the ground, and Run
 * copies the map before it spawns, so a variable set later reaches only later runs. Run throws
 * when the child cannot be started or passes the time limit, while death by a signal is an
 * ordinary result.
 */
#include "tests/app/support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace sekuvo::test {
namespace {

// A run that takes longer than this is ended and fails the test.
constexpr auto kRunLimit = std::chrono::seconds(120);

// The pointers lead into the strings' own buffers, so `texts` must stay alive and unchanged until
// the spawn is done. The closing null pointer is how the spawn call finds the end of the array.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

std::string ProgramPath() { return std::string(SEKUVO_BUILD_DIR) + "/bin/sekuvo"; }

ProgramHome::ProgramHome() {
  for (const char* folder : {"tmp", "state", "config", "system"}) dir_.MakeDirs(folder);
  for (const auto& [name, value] : TestHomeVariables(dir_.Path())) environment_[name] = value;
  environment_["PATH"] = "/usr/bin:/bin";
  environment_["SEKUVO_HEADLESS"] = "1";
  // A sanitizer build's program reports the way the test run asks for.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    // A variable unset in the test run stays unset for the program instead of becoming empty.
    if (const char* value = std::getenv(name)) environment_[name] = value;
  }
}

std::string ProgramHome::WriteFile(const std::string& relative, const std::string& content) const {
  return dir_.PlaceFile(relative, content);
}

bool ProgramHome::Exists(const std::string& relative) const {
  return std::filesystem::exists(At(relative));
}

std::vector<std::string> ProgramHome::List(const std::string& relative) const {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(At(relative), ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ProgramHome::WriteUserHive(const std::string& blocks) const {
  WriteFile("user/user.reg", "REGEDIT4\r\n\r\n" + blocks);
}

void ProgramHome::WriteMachineHive(const std::string& blocks) const {
  WriteFile("machine.reg", "REGEDIT4\r\n\r\n" + blocks);
}

void ProgramHome::ChooseFileMode() const {
  WriteUserHive("[" + std::string(kPreferencesKey) +
                "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n");
}

std::string ProgramHome::PrivateTempDir() const {
  return At("tmp/sekuvo-" + std::to_string(getuid()));
}

void ProgramHome::SetEnvironment(const std::string& name, const std::string& value) {
  environment_[name] = value;
}

ProgramResult ProgramHome::Run(const std::vector<std::string>& arguments,
                               const RunOptions& options) {
  std::vector<std::string> argv = options.wrapper;
  argv.push_back(options.program.empty() ? ProgramPath() : options.program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp;
  for (const auto& [name, value] : environment_) envp.push_back(name + "=" + value);

  const std::string outName =
      options.outputName.empty() ? "stdout.txt" : options.outputName + ".out";
  const std::string errName =
      options.outputName.empty() ? "stderr.txt" : options.outputName + ".err";
  const std::string out = At(outName);
  const std::string err = At(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order added: the output files are opened, and
  // emptied of an earlier run's text, before it changes directory.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!options.currentDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.currentDirectory.c_str());
  }
  std::vector<char*> cArgv = CStrings(argv);
  std::vector<char*> cEnvp = CStrings(envp);
  pid_t pid = 0;
  // The error comes back as the return value, not in errno; a wrapper's name without a slash is
  // looked up in PATH.
  const int spawned = posix_spawnp(&pid, cArgv[0], &actions, nullptr, cArgv.data(), cEnvp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  // Nothing has waited for the child yet, so its process id still belongs to it even if it has
  // already ended.
  if (options.started) options.started(pid);

  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed child is waited for before the throw, so that it does not stay behind as a
      // zombie.
      waitpid(pid, &status, 0);
      throw std::runtime_error(argv[0] + " did not end in time");
    }
    if (options.whileRunning) options.whileRunning();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ProgramResult result;
  // A signal is reported as a shell does: SIGKILL, number 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.standardOutput = ReadFile(outName);
  result.standardError = ReadFile(errName);
  return result;
}

}  // namespace sekuvo::test
