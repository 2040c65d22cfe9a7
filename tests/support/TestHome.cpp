#include "tests/support/TestHome.h"

namespace sekuvo::testing {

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

TestHome::TestHome() {
  for (const auto& [name, value] : TestHomeVariables(dir_.Path())) {
    environment_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  for (const char* folder : {"tmp", "system"}) dir_.MakeDirs(folder);
}

void TestHome::UseDefaultMailProgram(const std::string& desktopId, const std::string& exec) {
  dir_.PlaceFile("data/applications/" + desktopId,
                 "[Desktop Entry]\nType=Application\nName=" + desktopId + "\nExec=" + exec +
                     "\nMimeType=x-scheme-handler/mailto;\n");
  dir_.PlaceFile("config/mimeapps.list",
                 "[Default Applications]\nx-scheme-handler/mailto=" + desktopId + "\n");
  dir_.MakeDirs("data-dirs");
  dir_.MakeDirs("config-dirs");
  environment_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", dir_.At("data-dirs")));
  environment_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", dir_.At("config-dirs")));
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID", "MAILER"}) {
    environment_.push_back(std::make_unique<ScopedEnv>(name, "", true));
  }
}

void TestHome::WriteUserHive(const std::string& text) const {
  dir_.MakeDirs("user");
  dir_.WriteFile("user/user.reg", text);
}

void TestHome::WriteMachineHive(const std::string& text) const {
  dir_.WriteFile("machine.reg", text);
}

}  // namespace sekuvo::testing
