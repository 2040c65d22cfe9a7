// Reading what the stand-ins of the desktop library's tests record: argument vectors and lists
// of paths, each item followed by a zero byte. For the tests' own thread.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace sekuvo::test {

inline std::vector<std::string> SplitAtZeros(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, '\0')) parts.push_back(part);
  return parts;
}

}  // namespace sekuvo::test
