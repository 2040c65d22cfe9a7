// The commands of sekuvo-office: keygen, open and show, with their arguments checked.
// RunOfficeCommand writes its report to `out`, its messages to `err`, and returns the exit
// code (0 when everything succeeded, 1 otherwise). Called once, from the main thread.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sekuvo::office {

int RunOfficeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace sekuvo::office
