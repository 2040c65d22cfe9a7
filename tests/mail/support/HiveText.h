// Key blocks of a REGEDIT4 hive for the mail tests: Block("HKEY_LOCAL_MACHINE\\Software\\X",
// {{"DLLPath", "/lib/X.DLL"}}) is the key line, one "name"="text" line per value (the empty name
// is the default value) and the closing blank line.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sekuvo::testing {

using HiveValues = std::vector<std::pair<std::string, std::string>>;

std::string Block(const std::string& key, const HiveValues& values = {});

}  // namespace sekuvo::testing
