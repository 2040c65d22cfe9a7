// The temporary directory and unique temporary files on Windows.
//
// The temporary directory is "sekuvo\" below the user's own temporary directory (GetTempPathW,
// which lies in the user's profile), so that the leftovers of killed runs can be told apart
// from other programs' files. Every temporary file a run makes (GetTempFileNameW) stays held
// open by the run until it deletes the file or ends, however it ends; the hold lets the run
// itself and others read and write the file (an opener must share reading) but not delete it.
// The first use of the directory in a run removes the temporary files that no run holds any
// more.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "formats/Ascii.h"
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
  if (!SameAsciiText(name.substr(dot), ".tmp")) return false;
  size_t digits = 0;
  while (digits < 4 && digits < dot && IsHexDigit(name[dot - 1 - digits])) {
    ++digits;
  }
  return digits > 0 && dot - digits <= 3;
}

// The hold shares reading and writing but not deletion. It is opened for reading: the system
// applies share modes only to handles with access to the data, so a handle for the attributes
// alone would keep nobody from deleting the file.
constexpr DWORD kHoldAccess = GENERIC_READ;
constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

void KeepHold(const std::string& path, UniqueHandle hold) {
  std::lock_guard<std::mutex> lock(Held().mutex);
  Held().files[path] = std::move(hold);
}

// "<stem><8 hexadecimal digits>.tmp", as CreateUniquelyNamedFile makes them.
bool IsUniqueName(const std::string& name, const std::string& stem) {
  constexpr size_t kDigits = 8;
  return name.size() == stem.size() + kDigits + 4 && name.starts_with(stem) &&
         SameAsciiText(name.substr(name.size() - 4), ".tmp") &&
         IsHexText(std::string_view(name).substr(stem.size(), kDigits));
}

// Removes the files of `dir` that `matches` and that no running process holds: a held file
// refuses to be deleted (a sharing violation) and is left alone. Once per directory, pattern
// and process.
void RemoveUnheldOnce(const std::string& dir, const std::string& pattern,
                      const std::function<bool(const std::string&)>& matches) {
  {
    std::lock_guard<std::mutex> lock(Held().mutex);
    if (!Held().cleanedDirectories.insert(pattern + "|" + dir).second) return;
  }
  std::vector<std::string> names;
  if (!ListDirectory(dir, names)) return;
  for (const std::string& name : names) {
    if (!matches(name)) continue;
    std::wstring wide;
    if (windows::ToWide(dir + name, wide)) DeleteFileW(wide.c_str());
  }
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
  RemoveUnheldOnce(dir, "temporary", IsTemporaryFileName);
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
  if (!windows::HoldFile(name)) {
    const uint32_t code = GetLastError();
    DeleteFileW(created.c_str());
    return windows::Fail(code);
  }
  path = name;
  return true;
}

namespace windows {

bool HoldFile(const std::string& path) {
  std::wstring wide;
  if (!ToWide(path, wide)) return false;
  UniqueHandle hold(CreateFileW(wide.c_str(), kHoldAccess, kHoldShare, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hold.valid()) return FailFromSystem();
  KeepHold(path, std::move(hold));
  return true;
}

bool CreateHeldFile(const std::string& dir, const std::string& stem, std::string& path) {
  UniqueHandle hold =
      CreateUniquelyNamedFile(dir, stem, kHoldAccess, kHoldShare, FILE_ATTRIBUTE_HIDDEN, path);
  if (!hold.valid()) return false;
  KeepHold(path, std::move(hold));
  return true;
}

void RemoveUnheldFilesOnce(const std::string& dir, const std::string& stem) {
  RemoveUnheldOnce(dir, stem,
                   [&stem](const std::string& name) { return IsUniqueName(name, stem); });
}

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
