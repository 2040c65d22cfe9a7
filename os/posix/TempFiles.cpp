// The private temporary directory and unique temporary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

using posix::UniqueFd;

// Names tried before giving up; with 32 random bits a clash is already rare.
constexpr int kUniqueNameAttempts = 100;

std::string TempBase() {
  std::string base = GetEnvironmentVariable("TMPDIR");
  if (base.empty()) base = "/tmp";
  return IncludeTrailingPathDelimiter(FullPathName(base));
}

// Opens the existing entry `name` of `baseFd` as a directory and checks that it is a private
// directory of this user. Opening without following a link and checking the open descriptor
// leaves no gap between the check and what was checked.
bool OpenPrivateDirectory(int baseFd, const std::string& name) {
  UniqueFd dir(openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    if (errno != ELOOP && errno != ENOTDIR) return posix::FailFromErrno();
    struct stat entry {};
    const bool isLink =
        fstatat(baseFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
    return posix::Fail(isLink ? kErrorAccessDenied : kErrorDirectory);
  }
  struct stat info {};
  if (fstat(dir.get(), &info) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    return posix::Fail(kErrorAccessDenied);
  }
  return true;
}

}  // namespace

bool GetTempPath(std::string& dir) {
  const std::string base = TempBase();
  UniqueFd baseFd(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!baseFd.valid()) {
    posix::SetLastErrorForPath(base);
    return false;
  }
  const std::string name = "sekuvo-" + std::to_string(geteuid());
  if (mkdirat(baseFd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno();
    return false;
  }
  if (!OpenPrivateDirectory(baseFd.get(), name)) return false;
  dir = base + name + kPathDelimiter;
  return true;
}

bool GetTempFileName(const std::string& dir, const std::string& prefix, std::string& path) {
  const std::string stem = prefix.substr(0, 3);
  if (stem.find(kPathDelimiter) != std::string::npos) return posix::Fail(kErrorInvalidName);
  UniqueFd fd;
  std::string created;
  if (!posix::CreateUniqueFile(dir.empty() ? dir : IncludeTrailingPathDelimiter(dir), stem, 0600,
                               fd, created)) {
    return false;
  }
  if (!fd.close()) {
    SetLastErrorFromErrno();
    unlink(created.c_str());
    return false;
  }
  path = created;
  return true;
}

namespace posix {

bool CreateUniqueFile(const std::string& dir, const std::string& stem, unsigned mode, UniqueFd& fd,
                      std::string& path) {
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    uint32_t number = 0;
    if (!GetSystemRandomBytes({reinterpret_cast<uint8_t*>(&number), sizeof number})) {
      return false;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(number));
    const std::string candidate = dir + stem + hex + ".tmp";
    UniqueFd opened(open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         static_cast<mode_t>(mode)));
    if (opened.valid()) {
      fd = std::move(opened);
      path = candidate;
      return true;
    }
    if (errno != EEXIST) {
      SetLastErrorForPath(candidate);
      return false;
    }
  }
  return Fail(kErrorFileExists);
}

}  // namespace posix
}  // namespace sekuvo::os
