// A private home for one test: a scratch folder stands in for the user's home and everything
// the system finds through the environment, so that a test never sees the machine's or the
// user's real settings, hives, temporary files or mail programs.
//
//   HOME                  <scratch>
//   XDG_CONFIG_HOME       <scratch>/config
//   XDG_DATA_HOME         <scratch>/data
//   XDG_STATE_HOME        <scratch>/state
//   XDG_CACHE_HOME        <scratch>/cache
//   TMPDIR                <scratch>/tmp      (created)
//   SEKUVO_USER_HIVE      <scratch>/user/user.reg
//   SEKUVO_MACHINE_HIVE   <scratch>/machine.reg
//   SEKUVO_SYSTEM_DIR     <scratch>/system   (created)
//
// The variables are set for the life of the object, from the test's thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {

// The variables above for a home in `root`, for a process started with its own environment.
std::vector<std::pair<std::string, std::string>> TestHomeVariables(const std::string& root);

// Writes a desktop file `desktopId` with the Exec line `exec` and the further lines `keys`
// (categories of a mail program unless told otherwise; the name is the id unless they give one)
// into the home `dir` and makes it the
// default mailto handler there (data/applications, config/mimeapps.list). The variables of
// DefaultMailProgramVariables then hide the machine's own desktop files and defaults
// (XDG_DATA_DIRS and XDG_CONFIG_DIRS point into the home); those given without a value are
// the ones that name a desktop, to be cleared, so that xdg-mime and xdg-email see a plain one.
inline constexpr const char* kMailProgramKeys = "Categories=Network;Email;\n";
void WriteDefaultMailProgram(const ScratchDir& dir, const std::string& desktopId,
                             const std::string& exec, const std::string& keys = kMailProgramKeys);
std::vector<std::pair<std::string, std::string>> DefaultMailProgramVariables(
    const std::string& root);

class TestHome {
 public:
  TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const ScratchDir& Dir() const { return dir_; }
  std::string UserHivePath() const { return dir_.At("user/user.reg"); }
  std::string MachineHivePath() const { return dir_.At("machine.reg"); }

  // Writes a hive's whole text.
  void WriteUserHive(const std::string& text) const;
  void WriteMachineHive(const std::string& text) const;
  std::string UserHiveText() const { return dir_.ReadFile("user/user.reg"); }

  // WriteDefaultMailProgram in this home, with DefaultMailProgramVariables set.
  void UseDefaultMailProgram(const std::string& desktopId, const std::string& exec,
                             const std::string& keys = kMailProgramKeys);
  std::string MachineHiveText() const { return dir_.ReadFile("machine.reg"); }

 private:
  ScratchDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
};

}  // namespace sekuvo::test
