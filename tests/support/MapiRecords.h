// What the recording Simple MAPI library (tests/mail/recording) writes down, read back: one
// record per MAPISendMail call, from its "begin" line on, as field name and value, with the
// library's escapes (\\, \r, \n) undone.
//
// Pure functions; any thread may call them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sekuvo::test {

// One recorded call: field name to value ("subject", "recip0.address", "file0.position", ...).
// A null text reads "(null)".
using MapiRecord = std::map<std::string, std::string>;

// The records of the text of a record file, in the order of the calls.
std::vector<MapiRecord> ParseMapiRecords(const std::string& recordText);

}  // namespace sekuvo::test
