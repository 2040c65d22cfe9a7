// The process's places: its executable, the current directory, the "Windows" and "system"
// directories, and the search path built from them.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

// The size test keeps the root "/" from being stripped to an empty string.
std::string WithoutTrailingDelimiter(std::string dir) {
  while (dir.size() > 1 && dir.back() == kPathDelimiter) dir.pop_back();
  return dir;
}

std::string HomeDirectory() {
  std::string home = GetEnvironmentVariable("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The strings in entry point into buffer, so pw_dir is copied into home before the buffer is
  // released.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    home = found->pw_dir;
  }
  return home;
}

// ${XDG_STATE_HOME:-$HOME/.local/state}/sekuvo; a relative XDG_STATE_HOME is ignored, as the
// XDG base directory rules ask.
std::string StateDirectoryPath() {
  std::string base = GetEnvironmentVariable("XDG_STATE_HOME");
  if (base.empty() || base.front() != kPathDelimiter) {
    base = IncludeTrailingPathDelimiter(HomeDirectory()) + ".local/state";
  }
  return IncludeTrailingPathDelimiter(FullPathName(base)) + "sekuvo";
}

// Creates `dir` and its missing parents with mode 0700.
void CreateDirectories(const std::string& dir) {
  // The search starts at 1 to skip the root's own delimiter: "/a/b/c" makes "/a", then "/a/b", and
  // the call after the loop makes "/a/b/c". A level that already exists just makes mkdir fail, and
  // the loop goes on.
  for (size_t slash = dir.find(kPathDelimiter, 1); slash != std::string::npos;
       slash = dir.find(kPathDelimiter, slash + 1)) {
    mkdir(dir.substr(0, slash).c_str(), 0700);
  }
  mkdir(dir.c_str(), 0700);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The order is the precedence, since SearchPath takes the first match. StateDirectoryPath is used
// rather than WindowsDirectory so that a search does not create the directory.
std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs = {ProgramDirectory(), SystemDirectory(), StateDirectoryPath(),
                                   GetCurrentDirectory()};
  const std::string path = GetEnvironmentVariable("PATH");
  size_t start = 0;
  // Running up to and including size() gives a trailing colon its empty entry: "/bin:" adds "/bin"
  // and then ".".
  while (!path.empty() && start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry of $PATH names the current directory.
    const std::string entry = path.substr(start, end - start);
    dirs.push_back(entry.empty() ? "." : entry);
    start = end + 1;
  }
  return dirs;
}

}  // namespace

std::string ProgramFileName() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      SetLastErrorFromErrno();
      return {};
    }
    // readlink neither terminates the text nor reports truncation, so a completely filled buffer
    // counts as cut off. A 256-byte answer in 256 bytes is read again with 512.
    if (static_cast<size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramDirectory() { return ExtractFilePath(ProgramFileName()); }

std::string ProgramSiteFile(const std::string& programFileName, const std::string& ext) {
  if (programFileName.starts_with("/usr/")) {
    return "/etc/sekuvo/" + ChangeFileExt(ExtractFileName(programFileName), ext);
  }
  return ChangeFileExt(programFileName, ext);
}

std::string GetCurrentDirectory() {
  std::vector<char> buffer(256);
  // ERANGE means just that the buffer is too small, so it is doubled and tried again; other errors
  // end the call with an empty string.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastErrorFromErrno();
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool SetCurrentDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) == 0) return true;
  posix::SetLastErrorForPath(dir);
  return false;
}

// The argument has no influence: the folder is the current directory, or the home directory when
// the current one cannot be determined.
std::string ProgramOwnFolder(const std::string& /*programFileName*/) {
  const std::string current = GetCurrentDirectory();
  return current.empty() ? HomeDirectory() : current;
}

std::string WindowsDirectory() {
  std::string dir = StateDirectoryPath();
  CreateDirectories(dir);
  return dir;
}

// Without the override the directory is found relative to the executable: a program in
// "/opt/x/bin/" gives "/opt/x/lib/sekuvo". FullPathName resolves the "..", and the result has no
// trailing delimiter.
std::string SystemDirectory() {
  const std::string configured = GetEnvironmentVariable("SEKUVO_SYSTEM_DIR");
  if (!configured.empty()) return WithoutTrailingDelimiter(FullPathName(configured));
  return WithoutTrailingDelimiter(FullPathName(ProgramDirectory() + "../lib/sekuvo"));
}

// An absolute name is checked as it stands, and other names are tried in each search directory.
// foundPath is written only on success.
bool SearchPath(const std::string& fileName, std::string& foundPath) {
  if (fileName.empty()) return posix::Fail(kErrorInvalidParameter);
  if (fileName.front() == kPathDelimiter) {
    if (!IsRegularFile(fileName)) return posix::Fail(kErrorFileNotFound);
    foundPath = FullPathName(fileName);
    return true;
  }
  for (const std::string& dir : SearchDirectories()) {
    // A directory that could not be determined comes back empty and is passed over.
    if (dir.empty()) continue;
    const std::string candidate = FullPathName(IncludeTrailingPathDelimiter(dir) + fileName);
    if (IsRegularFile(candidate)) {
      foundPath = candidate;
      return true;
    }
  }
  return posix::Fail(kErrorFileNotFound);
}

}  // namespace sekuvo::os
