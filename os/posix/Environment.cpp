// Environment variables, the expansion of %NAME% references and the command line.
#include <cstdlib>
#include <optional>
#include <string>

#include "os/Files.h"
#include "os/System.h"

namespace sekuvo::os {

std::string GetEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

// A reference is "%" NAME "%" with a name that is set in the environment (names compare with
// their case, as the environment does here). Anything else, an unknown name, an empty one
// ("%%") or a "%" without its closing partner, is copied as written.
std::string ExpandEnvironmentStrings(const std::string& text) {
  std::string result;
  size_t position = 0;
  while (position < text.size()) {
    const size_t open = text.find('%', position);
    const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(text, position);
      break;
    }
    result.append(text, position, open - position);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      result += value;
    } else {
      result.append(text, open, close - open + 1);
    }
    position = close + 1;
  }
  return result;
}

// A POSIX program receives its arguments one by one.
std::optional<std::string> ProcessCommandLine() { return std::nullopt; }

}  // namespace sekuvo::os
