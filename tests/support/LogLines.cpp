/*
 * Splits text into lines and cuts each log line down to its message.
 */
#include "tests/support/LogLines.h"

namespace sekuvo::test {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A line break at the very end adds no line, but empty lines between others are kept:
  // "a\r\n\r\nb" gives "a", "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> LogMessages(const std::string& logText) {
  std::vector<std::string> messages;
  for (const std::string& line : Lines(logText)) {
    // The first ": " counts, so a message keeps any later one: "3:04:05 X: a: b" gives "a: b".
    const size_t separator = line.find(": ");
    if (line.starts_with("Session logging by ") || separator == std::string::npos) continue;
    messages.push_back(line.substr(separator + 2));
  }
  return messages;
}

}  // namespace sekuvo::test
