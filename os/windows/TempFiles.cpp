// The temporary directory and unique temporary files on Windows.
//
// The temporary directory is "sekuvo\" below the user's own temporary directory (GetTempPathW,
// which lies in the user's profile), so that the leftovers of killed runs can be told apart
// from other programs' files. Every temporary file a run makes (GetTempFileNameW) stays held
// open by the run until it deletes the file or ends, however it ends; the hold lets the run
// itself and others read and write the file (an opener must share reading) but not delete it.
// The first use of the directory in a run removes the temporary files that no run holds any
// more.
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/Directories.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::UniqueHandle;

// The temporary files this process made and still holds, by path.
struct HeldFiles {
  std::mutex mutex;
  std::map<std::string, UniqueHandle> files;
  std::set<std::string> cleanedDirectories;
};

HeldFiles& Held() {
  static HeldFiles held;
  return held;
}

// A name as GetTempFileNameW makes them: up to three characters, one to four hexadecimal
// digits, ".tmp".
bool IsTemporaryFileName(const std::string& name) {
  const size_t dot = name.size() < 4 ? std::string::npos : name.size() - 4;
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".tmp") return false;
  size_t digits = 0;
  while (digits < 4 && digits < dot &&
         std::isxdigit(static_cast<unsigned char>(name[dot - 1 - digits]))) {
    ++digits;
  }
  return digits > 0 && dot - digits <= 3;
}

// Removes the temporary files in `dir` that no running process holds: a held file refuses to
// be deleted (a sharing violation) and is left alone.
void RemoveLeftovers(const std::string& dir) {
  std::vector<std::string> names;
  if (!ListDirectory(dir, names)) return;
  for (const std::string& name : names) {
    if (!IsTemporaryFileName(name)) continue;
    std::wstring wide;
    if (windows::ToWide(dir + name, wide)) DeleteFileW(wide.c_str());
  }
}

void RemoveLeftoversOnce(const std::string& dir) {
  {
    std::lock_guard<std::mutex> lock(Held().mutex);
    if (!Held().cleanedDirectories.insert(dir).second) return;
  }
  RemoveLeftovers(dir);
}

// Holds the new temporary file at `path` open for as long as this process keeps it. The hold
// shares reading and writing but not deletion. It is opened for reading: the system applies
// share modes only to handles with access to the data, so a handle for the attributes alone
// would keep nobody from deleting the file.
bool HoldTemporaryFile(const std::string& path) {
  std::wstring wide;
  if (!windows::ToWide(path, wide)) return false;
  UniqueHandle hold(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hold.valid()) return windows::FailFromSystem();
  std::lock_guard<std::mutex> lock(Held().mutex);
  Held().files[path] = std::move(hold);
  return true;
}

}  // namespace

bool GetTempPath(std::string& dir) {
  std::wstring base;
  if (!windows::CallForWideText(
          [](DWORD size, wchar_t* buffer) { return GetTempPathW(size, buffer); }, base)) {
    return false;
  }
  dir = IncludeTrailingPathDelimiter(windows::ToUtf8(base)) + "sekuvo" + kPathDelimiter;
  std::wstring wide;
  if (!windows::ToWide(dir, wide)) return false;
  if (!CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return windows::FailFromSystem();
  }
  // A link placed there would lead the program's files elsewhere.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return windows::FailFromSystem();
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return windows::Fail(kErrorIsSymbolicLink);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return windows::Fail(kErrorDirectory);
  RemoveLeftoversOnce(dir);
  return true;
}

bool GetTempFileName(const std::string& dir, const std::string& prefix, std::string& path) {
  std::wstring wideDir, widePrefix;
  if (!windows::ToWide(dir.empty() ? "." : dir, wideDir) || !windows::ToWide(prefix, widePrefix)) {
    return false;
  }
  std::wstring created(MAX_PATH + 1, L'\0');
  if (GetTempFileNameW(wideDir.c_str(), widePrefix.c_str(), 0, created.data()) == 0) {
    return windows::FailFromSystem();
  }
  created.resize(created.find(L'\0'));
  const std::string name = windows::ToUtf8(created);
  if (!HoldTemporaryFile(name)) {
    const uint32_t code = GetLastError();
    DeleteFileW(created.c_str());
    return windows::Fail(code);
  }
  path = name;
  return true;
}

namespace windows {

void ReleaseTemporaryFile(const std::string& path) {
  UniqueHandle released;
  std::lock_guard<std::mutex> lock(Held().mutex);
  const auto found = Held().files.find(path);
  if (found == Held().files.end()) return;
  released = std::move(found->second);
  Held().files.erase(found);
}

}  // namespace windows
}  // namespace sekuvo::os
