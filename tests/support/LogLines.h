// Texts the program writes, split for checks: lines of a text and the messages of a session log.
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <vector>

namespace sekuvo::test {

// The lines of a text split at CR LF (or LF); a last empty line is dropped.
std::vector<std::string> Lines(const std::string& text);
// The log lines' messages: what follows "<time> <banner>: ". The "Session logging by" line and
// lines without a banner are left out.
std::vector<std::string> LogMessages(const std::string& logText);

}  // namespace sekuvo::test
