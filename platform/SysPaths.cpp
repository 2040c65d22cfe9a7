#include "platform/SysPaths.h"

#include <optional>
#include <string_view>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "rtl/Exception.h"

namespace sekuvo {
namespace {

// Characters that may not appear in a component that does not exist yet. The separator itself
// cannot appear inside a component.
constexpr std::string_view kInvalidPathCharacters = "<>:\"|\\";

// The components after the root, split at every separator the platform accepts.
std::vector<std::string> SplitComponents(const std::string& rest) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find_first_of(os::kPathDelimiters, start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool IsValidNewComponent(const std::string& component) {
  return component.find_first_of(kInvalidPathCharacters) == std::string::npos;
}

// The shared expansion: the absolute path with every existing component as stored. When a
// component does not exist, `keepMissing` decides: append it and the rest as written (when they
// are valid), or fail. Nothing on failure.
std::optional<std::string> ExpandLongPath(const std::string& path, bool keepMissing) {
  const std::string full = os::FullPathName(path);
  // The fixed head: "/", a drive ("C:\") or a UNC server and share ("\\server\share\").
  const std::string root = os::PathRoot(full);
  if (root.empty()) return std::nullopt;
  // The root itself; a share ("\\server\share") may come without its closing separator.
  if (full.size() <= root.size()) {
    if (!os::IsDriveRoot(root)) return std::nullopt;
    return full;
  }
  std::string head = root;
  bool missing = false;
  for (const std::string& component : SplitComponents(full.substr(root.size()))) {
    std::string stored;
    if (!missing && !os::FindDirectoryEntry(head, component, stored)) {
      if (!keepMissing) return std::nullopt;
      missing = true;
    }
    if (missing) {
      if (!IsValidNewComponent(component)) return std::nullopt;
      stored = component;
    }
    head += stored;
    head += os::kPathDelimiter;
  }
  if (!os::IsPathDelimiter(full.back())) head.pop_back();
  return head;
}

}  // namespace

std::string SysGetLongPathName(const std::string& path) {
  std::optional<std::string> result = ExpandLongPath(path, false);
  if (!result) {
    throw EInOutError("SysGetLongPathName: Path not found: " + path, os::kErrorPathNotFound);
  }
  return *result;
}

std::string SysMakeLongPathName(const std::string& path) {
  std::optional<std::string> result = ExpandLongPath(path, true);
  if (!result) {
    throw EInOutError("SysMakeLongPathName: Path is invalid: " + path, os::kErrorInvalidName);
  }
  return *result;
}

std::string SysGetShortPathName(const std::string& path) {
  std::optional<std::string> longPath = ExpandLongPath(path, false);
  std::string shortPath;
  if (!longPath || !os::GetShortPathName(*longPath, shortPath)) {
    throw EInOutError("SysGetShortPathName: Path not found: " + path, os::kErrorPathNotFound);
  }
  return shortPath;
}

}  // namespace sekuvo
