/*
 * Reads a record text line by line: "begin" opens a new map, and each following name=value line
 * fills the latest one.
 */
#include "tests/support/MapiRecords.h"

#include <sstream>

namespace sekuvo::test {
namespace {

// One pass from left to right, so an escaped backslash followed by n stays a backslash and an n. A
// lone backslash at the end is kept.
std::string Unescaped(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      result += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

std::vector<MapiRecord> ParseMapiRecords(const std::string& recordText) {
  std::vector<MapiRecord> records;
  std::istringstream in(recordText);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "begin") {
      records.emplace_back();
    } else if (const size_t equals = line.find('=');
               equals != std::string::npos && !records.empty()) {
      records.back()[line.substr(0, equals)] = Unescaped(line.substr(equals + 1));
    }
  }
  return records;
}

}  // namespace sekuvo::test
