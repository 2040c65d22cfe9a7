// The system look-ups with which the mail program classes find out whether their program is
// installed: the search path, environment references and registry reads.
//
// None of them raises: any failure gives an empty text or false. They read the registry and the
// file system only. Any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/Registry.h"

namespace sekuvo {

// The full path of `name` found on the search path; empty for an empty name or when it is not
// found.
std::string FindOnSearchPath(const std::string& name);
bool IsOnSearchPath(const std::string& name);

// %NAME% references expanded from the process environment; empty when the result would need
// 2048 characters or more with its terminator.
std::string ExpandEnvironment(const std::string& text);

// A text value with its environment references expanded; empty when the key path is empty, the
// key or value is missing or not a text, the value holds more than 259 characters, or its
// expansion would.
std::string ReadRegistryString(os::RegistryHive root, const std::string& keyPath,
                               const std::string& valueName);
bool RegistryKeyExists(os::RegistryHive root, const std::string& keyPath);
bool RegistryValueExists(os::RegistryHive root, const std::string& keyPath,
                         const std::string& valueName);

// A version name "major.minor" or "major": both parts decimal integers, a missing minor part 0.
// False for anything else, such as "5.0.1".
bool ParseVersionName(std::string_view name, int32_t& major, int32_t& minor);

// The highest version named by a subkey of the key (subkeys whose names do not parse are passed
// over). `found` is true when the key has any subkey at all, even when no name parses; the
// version is then 0.0.
struct TVersionSubkey {
  bool found = false;
  int32_t major = 0;
  int32_t minor = 0;
};
TVersionSubkey HighestVersionSubkey(os::RegistryHive root, const std::string& keyPath);

}  // namespace sekuvo
