// Key blocks of a REGEDIT4 hive for the mail tests: Block("HKEY_LOCAL_MACHINE\\Software\\X",
// {{"DLLPath", "/lib/X.DLL"}}) is the key line, one "name"="text" line per value (the empty name
// is the default value) and the closing blank line. ClientsHive writes the machine's registered
// mail clients. Pure functions of texts; any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sekuvo::test {

using HiveValues = std::vector<std::pair<std::string, std::string>>;

std::string Block(const std::string& key, const HiveValues& values = {});

// A registered mail client: its name, its library (empty: none named, so MAPI32.DLL) and the
// command that opens it (empty: no command key).
struct RegisteredClient {
  std::string name;
  std::string library;
  std::string command;
};

// The blocks of "Software\Clients\mail" with `defaultName` as its default value (none when
// empty) and one subkey per client.
std::string ClientsHive(const std::string& defaultName,
                        const std::vector<RegisteredClient>& clients);

}  // namespace sekuvo::test
