// Runs the built program as a calling program would, in a home of its own.
//
// A ProgramHome is a scratch folder laid out as a TestHome (the user's home, both registry hives,
// the XDG, temporary and system directories), so that a run never sees the machine's own
// settings or mail programs. Run starts build/bin/sekuvo (or a copy of it) headless with
// only these variables (and the sanitizers' options) in its environment, waits for it and returns
// its exit code, standard output and standard error.
// A home belongs to the test that makes it; a run is started and waited for on the test's thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/LogLines.h"
#include "tests/support/MapiRecords.h"
#include "tests/support/TestHome.h"

namespace sekuvo::test {

struct ProgramResult {
  int exitCode = -1;
  std::string standardOutput;
  std::string standardError;
};

struct RunOptions {
  // The program to run; build/bin/sekuvo when empty.
  std::string program;
  // Put in front of the program and its arguments (a command that execs the rest).
  std::vector<std::string> wrapper;
  // Called about every 10 ms while the program runs.
  std::function<void()> whileRunning;
  // Called with the process id once the program (or its wrapper) has started.
  std::function<void(int pid)> started;
  // The home's files that take the standard output and error: <name>.out and <name>.err, so
  // that runs at the same time keep theirs apart; stdout.txt and stderr.txt when empty.
  std::string outputName;
  // The directory the program is started in; the test's own current directory when empty.
  std::string currentDirectory;
};

class ProgramHome {
 public:
  ProgramHome();

  const ScratchDir& Dir() const { return dir_; }
  std::string At(const std::string& relative) const { return dir_.At(relative); }
  // Creates the folders of `relative` and writes `content`; returns the full path.
  std::string WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const { return dir_.ReadFile(relative); }
  bool Exists(const std::string& relative) const;
  // The names in a folder of the home, sorted.
  std::vector<std::string> List(const std::string& relative) const;

  // The hives: "REGEDIT4" followed by `blocks`.
  void WriteUserHive(const std::string& blocks) const;
  void WriteMachineHive(const std::string& blocks) const;
  std::string UserHiveText() const { return ReadFile("user/user.reg"); }
  // Remembered settings that choose saving as a file over a mail program.
  void ChooseFileMode() const;

  // The private temporary directory the program uses.
  std::string PrivateTempDir() const;

  void SetEnvironment(const std::string& name, const std::string& value);
  ProgramResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {});

 private:
  ScratchDir dir_;
  std::map<std::string, std::string> environment_;
};

// The built program.
std::string ProgramPath();
// The preferences key of the user hive, for hive blocks.
inline constexpr const char* kPreferencesKey =
    "HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences";

}  // namespace sekuvo::test
