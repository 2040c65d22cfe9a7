// Path names on POSIX: lexical full paths and the single drive root.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

// The components of an absolute path after "." and ".." are resolved; ".." at the root
// stays at the root.
std::vector<std::string_view> ResolvedComponents(std::string_view absolute) {
  // The views point into the caller's string, which must outlive them; FullPathName keeps its
  // absolute string alive for that reason.
  std::vector<std::string_view> components;
  size_t start = 0;
  // The bound includes size() so that the last component, which has no delimiter after it, still
  // gets its turn. "/a/../b" yields "", "a", ".." and "b", which leaves just "b".
  while (start <= absolute.size()) {
    size_t end = absolute.find(kPathDelimiter, start);
    if (end == std::string_view::npos) end = absolute.size();
    const std::string_view component = absolute.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  return components;
}

}  // namespace

std::string PathRoot(const std::string& fullPath) {
  return !fullPath.empty() && fullPath.front() == kPathDelimiter ? std::string(1, kPathDelimiter)
                                                                 : std::string();
}

// Purely lexical: nothing is looked up on disk, so ".." after a symbolic link drops the link's
// name instead of going to the parent of its target. An empty result means failure with the last
// error set.
std::string FullPathName(const std::string& path) {
  if (path.empty()) {
    SetLastError(kErrorInvalidName);
    return {};
  }
  std::string absolute = path;
  if (path.front() != kPathDelimiter) {
    const std::string current = GetCurrentDirectory();
    if (current.empty()) return {};
    absolute = IncludeTrailingPathDelimiter(current) + path;
  }
  std::string result;
  for (const std::string_view component : ResolvedComponents(absolute)) {
    result += kPathDelimiter;
    result += component;
  }
  // "/" and "/a/.." leave no components and become "/", while "/a/b/" keeps its closing delimiter.
  // Testing both in one condition keeps "/" from becoming "//".
  if (result.empty() || path.back() == kPathDelimiter) result += kPathDelimiter;
  return result;
}

bool IsDriveRoot(const std::string& path) {
  struct stat info {};
  return path.size() == 1 && path.front() == kPathDelimiter && stat(path.c_str(), &info) == 0;
}

bool FindDirectoryEntry(const std::string& dir, const std::string& name, std::string& storedName) {
  if (name.empty() || name.find(kPathDelimiter) != std::string::npos || name == "." ||
      name == "..") {
    return posix::Fail(kErrorInvalidName);
  }
  // Names are compared case-sensitively here, so an existing entry is stored as it is named.
  const std::string entry = IncludeTrailingPathDelimiter(dir) + name;
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
  // found.
  if (lstat(entry.c_str(), &info) != 0) {
    posix::SetLastErrorForPath(entry);
    return false;
  }
  storedName = name;
  return true;
}

// There is no separate short form here: an existing path is its own short name. stat follows
// links, so a dangling link fails.
bool GetShortPathName(const std::string& longPath, std::string& shortPath) {
  struct stat info {};
  if (longPath.empty()) return posix::Fail(kErrorInvalidName);
  if (stat(longPath.c_str(), &info) != 0) {
    posix::SetLastErrorForPath(longPath);
    return false;
  }
  shortPath = longPath;
  return true;
}

}  // namespace sekuvo::os
