// Path names on Windows: roots (drives and UNC shares, also in their "\\?\" forms), full paths from
// GetFullPathNameW, directory entries as stored (FindFirstFileW) and short names.
#include <string>
#include <string_view>

#include "formats/Ascii.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::Fail;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The end of the component of `path` that starts at `start`: the next separator or the end.
size_t ComponentEnd(const std::string& path, size_t start) {
  const size_t end = path.find_first_of(kPathDelimiters, start);
  return end == std::string::npos ? path.size() : end;
}

// The root of a name without its extended-length prefix: "C:\" or "\\server\share\".
std::string PlainPathRoot(const std::string& fullPath) {
  // "C:\" (a drive with its root directory).
  if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == ':' &&
      IsPathDelimiter(fullPath[2])) {
    return fullPath.substr(0, 2) + kPathDelimiter;
  }
  // "\\server\share\": both names present and not empty. The "\\?\" and "\\.\" device forms
  // are not taken for servers.
  if (fullPath.size() < 2 || !IsPathDelimiter(fullPath[0]) || !IsPathDelimiter(fullPath[1])) {
    return {};
  }
  const size_t serverEnd = ComponentEnd(fullPath, 2);
  const std::string server = fullPath.substr(2, serverEnd - 2);
  if (server.empty() || server == "?" || server == "." || serverEnd >= fullPath.size()) return {};
  const size_t shareEnd = ComponentEnd(fullPath, serverEnd + 1);
  if (shareEnd == serverEnd + 1) return {};
  std::string root = "\\\\" + server + kPathDelimiter;
  root += fullPath.substr(serverEnd + 1, shareEnd - serverEnd - 1);
  return root + kPathDelimiter;
}

// The extended-length prefixes, which let a name pass the system's length limit unchanged.
constexpr std::string_view kExtendedPrefix = "\\\\?\\";
constexpr std::string_view kExtendedUncPrefix = "\\\\?\\UNC\\";

}  // namespace

// "\\?\C:\..." has the root "\\?\C:\", "\\?\UNC\server\share\..." the root
// "\\?\UNC\server\share\": the prefix stays, so that the names built on the root keep the form
// the caller gave.
std::string PathRoot(const std::string& fullPath) {
  if (!fullPath.starts_with(kExtendedPrefix)) return PlainPathRoot(fullPath);
  if (StartsWithAsciiText(fullPath, kExtendedUncPrefix)) {
    const std::string share = PlainPathRoot("\\\\" + fullPath.substr(kExtendedUncPrefix.size()));
    return share.empty() ? std::string()
                         : fullPath.substr(0, kExtendedUncPrefix.size()) + share.substr(2);
  }
  const std::string drive = PlainPathRoot(fullPath.substr(kExtendedPrefix.size()));
  return drive.size() == 3 ? std::string(kExtendedPrefix) + drive : std::string();
}

std::string FullPathName(const std::string& path) {
  std::wstring wide, full;
  if (path.empty()) {
    Fail(kErrorInvalidName);
    return {};
  }
  if (!windows::ToWide(path, wide) || !windows::CallForWideText(
                                          [&](DWORD size, wchar_t* buffer) {
                                            return GetFullPathNameW(wide.c_str(), size, buffer,
                                                                    nullptr);
                                          },
                                          full)) {
    return {};
  }
  return windows::ToUtf8(full);
}

bool IsDriveRoot(const std::string& path) {
  if (path.empty() || PathRoot(path) != path) return false;
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  const UINT type = GetDriveTypeW(wide.c_str());
  return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

bool FindDirectoryEntry(const std::string& dir, const std::string& name, std::string& storedName) {
  // A wildcard would make FindFirstFileW match other entries.
  if (name.empty() || name.find_first_of(kPathDelimiters) != std::string::npos ||
      name.find_first_of("*?") != std::string::npos || name == "." || name == "..") {
    return Fail(kErrorInvalidName);
  }
  std::wstring pattern;
  if (!windows::ToWide(IncludeTrailingPathDelimiter(dir) + name, pattern)) return false;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return windows::FailFromSystem();
  FindClose(search);
  storedName = windows::ToUtf8(found.cFileName);
  return true;
}

bool GetShortPathName(const std::string& longPath, std::string& shortPath) {
  if (longPath.empty()) return Fail(kErrorInvalidName);
  std::wstring wide, result;
  if (!windows::ToWide(longPath, wide) || !windows::CallForWideText(
                                              [&](DWORD size, wchar_t* buffer) {
                                                return GetShortPathNameW(wide.c_str(), buffer,
                                                                         size);
                                              },
                                              result)) {
    return false;
  }
  shortPath = windows::ToUtf8(result);
  return true;
}

}  // namespace sekuvo::os
