// Directory listing and removal with FindFirstFileW and RemoveDirectoryW.
#include "os/Directories.h"

#include <string>
#include <vector>

#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {

bool ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  std::wstring pattern;
  if (!windows::ToWide(IncludeTrailingPathDelimiter(dir) + "*", pattern)) return false;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty directory still lists "." and ".."; nothing found means no directory.
    return windows::FailFromSystem();
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(windows::ToUtf8(name));
  } while (FindNextFileW(search, &found));
  const DWORD ended = ::GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) return windows::Fail(ended);
  return true;
}

bool RemoveDirectory(const std::string& path) {
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  return RemoveDirectoryW(wide.c_str()) != 0 || windows::FailFromSystem();
}

// A junction or a symbolic link to a directory is a reparse point, not a directory itself.
bool IsRealDirectory(const std::string& path) {
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace sekuvo::os
