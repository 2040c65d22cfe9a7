// Helpers for tests of the registry: hives of the test's own, and readable registry values in
// failure messages. Header only, for the tests of every folder.
#pragma once

#include <ostream>
#include <string>

#include "os/Registry.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {

// Prints a value as its type and its bytes in hexadecimal ("type 1: 61 00").
inline void PrintTo(const RegistryValue& value, std::ostream* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  *out << "type " << value.type << ":";
  for (char c : value.data) {
    const auto byte = static_cast<unsigned char>(c);
    *out << ' ' << kDigits[byte >> 4] << kDigits[byte & 0xF];
  }
}

}  // namespace sekuvo::os

namespace sekuvo::testing {

// Both registry hives in a fresh scratch folder for the life of the object: SEKUVO_USER_HIVE
// and SEKUVO_MACHINE_HIVE name files in it, and HOME and XDG_CONFIG_HOME point into it, so that
// a test never sees the real hives of the machine or the user.
class TempHives {
 public:
  TempHives()
      : home_("HOME", dir_.Path()),
        config_("XDG_CONFIG_HOME", dir_.At("config")),
        user_("SEKUVO_USER_HIVE", dir_.At("user/user.reg")),
        machine_("SEKUVO_MACHINE_HIVE", dir_.At("machine.reg")) {}

  const ScratchDir& Dir() const { return dir_; }
  std::string UserHivePath() const { return dir_.At("user/user.reg"); }
  std::string MachineHivePath() const { return dir_.At("machine.reg"); }

  void WriteUserHive(const std::string& text) const {
    dir_.MakeDirs("user");
    dir_.WriteFile("user/user.reg", text);
  }
  void WriteMachineHive(const std::string& text) const { dir_.WriteFile("machine.reg", text); }
  std::string UserHiveText() const { return dir_.ReadFile("user/user.reg"); }
  std::string MachineHiveText() const { return dir_.ReadFile("machine.reg"); }

 private:
  ScratchDir dir_;
  ScopedEnv home_;
  ScopedEnv config_;
  ScopedEnv user_;
  ScopedEnv machine_;
};

}  // namespace sekuvo::testing
