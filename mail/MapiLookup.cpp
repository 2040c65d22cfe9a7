// The mail program classes' look-ups of files, environment and registry.
#include "mail/MapiLookup.h"

#include <charconv>
#include <tuple>
#include <vector>

#include "os/Files.h"

namespace sekuvo {
namespace {

// The limits of the fixed buffers these look-ups have always used, terminator included.
constexpr size_t kExpansionBufferSize = 2048;
// With the terminator counted, the longest text that passes is 259 bytes.
constexpr size_t kRegistryBufferSize = 260;

// The whole text must be a number that fits: "12a" fails because characters remain, although value
// has been set to 12 by then.
bool ParseDecimal(std::string_view text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && rest == end;
}

}  // namespace

std::string FindOnSearchPath(const std::string& name) {
  std::string found;
  if (name.empty() || !os::SearchPath(name, found)) return {};
  return found;
}

bool IsOnSearchPath(const std::string& name) { return !FindOnSearchPath(name).empty(); }

std::string ExpandEnvironment(const std::string& text) {
  if (text.empty()) return {};
  std::string expanded = os::ExpandEnvironmentStrings(text);
  if (expanded.size() + 1 > kExpansionBufferSize) return {};
  return expanded;
}

// Missing, non-text and overlong values all read as empty, so callers cannot tell them apart. The
// length is checked before and after expansion, since expanding can make a short text too long.
std::string ReadRegistryString(os::RegistryHive root, const std::string& keyPath,
                               const std::string& valueName) {
  if (keyPath.empty()) return {};
  os::RegistryValue value;
  if (os::RegistryQueryValue(root, keyPath, valueName, value) != 0) return {};
  if (value.type != os::kRegSz && value.type != os::kRegExpandSz) return {};
  // Stored data may carry a terminator; the text ends at the first one, or at the end of the data
  // when there is none.
  std::string text = value.data.substr(0, value.data.find('\0'));
  if (text.size() + 1 > kRegistryBufferSize) return {};
  std::string expanded = os::ExpandEnvironmentStrings(text);
  if (expanded.size() + 1 > kRegistryBufferSize) return {};
  return expanded;
}

// A key that exists but cannot be opened for reading counts as absent.
bool RegistryKeyExists(os::RegistryHive root, const std::string& keyPath) {
  return os::RegistryOpenKey(root, keyPath, os::RegistryAccess::kRead) == 0;
}

bool RegistryValueExists(os::RegistryHive root, const std::string& keyPath,
                         const std::string& valueName) {
  os::RegistryValue value;
  return os::RegistryQueryValue(root, keyPath, valueName, value) == 0;
}

// "11.5" gives 11 and 5, and "12" gives 12 and 0. "9." and "8.0.1" fail, as what follows the first
// dot must be one number. After a failure major and minor may already be changed.
bool ParseVersionName(std::string_view name, int32_t& major, int32_t& minor) {
  const size_t dot = name.find('.');
  minor = 0;
  if (!ParseDecimal(name.substr(0, dot), major)) return false;
  return dot == std::string_view::npos || ParseDecimal(name.substr(dot + 1), minor);
}

TVersionSubkey HighestVersionSubkey(os::RegistryHive root, const std::string& keyPath) {
  TVersionSubkey best;
  std::vector<std::string> names;
  if (os::RegistryEnumKeys(root, keyPath, names) != 0) return best;
  // Set by the presence of any subkey, even when no name parses as a version.
  best.found = !names.empty();
  for (const std::string& name : names) {
    int32_t major = 0;
    int32_t minor = 0;
    if (ParseVersionName(name, major, minor) &&
        std::tie(major, minor) > std::tie(best.major, best.minor)) {
      best.major = major;
      best.minor = minor;
    }
  }
  return best;
}

}  // namespace sekuvo
