// The commands of sekuvo-office (keygen here; open and fetch in OpenCmd.cpp, show and ledger in
// ShowCmd.cpp), with their arguments checked, and --help and --version. RunOfficeCommand writes
// its report to `out`, its messages to `err`, and returns the exit code: 0 when everything
// succeeded, 1 when something was refused or failed, 2 for a wrong command line or a key or
// passphrase that cannot be used. Called once, from the main thread.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sekuvo::office {

int RunOfficeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace sekuvo::office
