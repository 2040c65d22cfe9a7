/*
 * Lays out a private home under one root path, both as environment variables and as files. The two
 * variable lists depend on nothing but the root, so they serve a child process as well as
 * TestHome, which turns each pair into a ScopedEnv of its own process. The mail program's files
 * are written before its variables are set, and its paths must match those lists.
 */
#include "tests/support/TestHome.h"

namespace sekuvo::test {

std::vector<std::pair<std::string, std::string>> TestHomeVariables(const std::string& root) {
  return {
      {"HOME", root},
      {"XDG_CONFIG_HOME", root + "/config"},
      {"XDG_DATA_HOME", root + "/data"},
      {"XDG_STATE_HOME", root + "/state"},
      {"XDG_CACHE_HOME", root + "/cache"},
      {"TMPDIR", root + "/tmp"},
      {"SEKUVO_USER_HIVE", root + "/user/user.reg"},
      {"SEKUVO_MACHINE_HIVE", root + "/machine.reg"},
      {"SEKUVO_SYSTEM_DIR", root + "/system"},
  };
}

// A name counts only at the start of a line, so "GenericName=Mail" in `keys` still gets the id as
// Name.
void WriteDefaultMailProgram(const ScratchDir& dir, const std::string& desktopId,
                             const std::string& exec, const std::string& keys) {
  // The entry's name is its id unless `keys` name it.
  const bool named = keys.rfind("Name=", 0) == 0 || keys.find("\nName=") != std::string::npos;
  dir.PlaceFile("data/applications/" + desktopId,
                "[Desktop Entry]\nType=Application\n" + (named ? "" : "Name=" + desktopId + "\n") +
                    "Exec=" + exec + "\nMimeType=x-scheme-handler/mailto;\n" + keys);
  dir.PlaceFile("config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/mailto=" + desktopId + "\n");
  dir.MakeDirs("data-dirs");
  dir.MakeDirs("config-dirs");
}

std::vector<std::pair<std::string, std::string>> DefaultMailProgramVariables(
    const std::string& root) {
  return {{"XDG_DATA_DIRS", root + "/data-dirs"},
          {"XDG_CONFIG_DIRS", root + "/config-dirs"},
          {"XDG_CURRENT_DESKTOP", ""},
          {"DESKTOP_SESSION", ""},
          {"KDE_FULL_SESSION", ""},
          {"GNOME_DESKTOP_SESSION_ID", ""},
          {"MAILER", ""}};
}

TestHome::TestHome() {
  // environment_ is declared after dir_ and so is destroyed first: the variables end before the
  // folder they point to.
  for (const auto& [name, value] : TestHomeVariables(dir_.Path())) {
    environment_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  for (const char* folder : {"tmp", "system"}) dir_.MakeDirs(folder);
}

void TestHome::UseDefaultMailProgram(const std::string& desktopId, const std::string& exec,
                                     const std::string& keys) {
  WriteDefaultMailProgram(dir_, desktopId, exec, keys);
  for (const auto& [name, value] : DefaultMailProgramVariables(dir_.Path())) {
    // An empty value passes true as the third argument: MAILER does, XDG_DATA_DIRS does not.
    environment_.push_back(std::make_unique<ScopedEnv>(name, value, value.empty()));
  }
}

void TestHome::WriteUserHive(const std::string& text) const {
  // The user hive lies one folder down, which the constructor does not make.
  dir_.MakeDirs("user");
  dir_.WriteFile("user/user.reg", text);
}

void TestHome::WriteMachineHive(const std::string& text) const {
  dir_.WriteFile("machine.reg", text);
}

}  // namespace sekuvo::test
