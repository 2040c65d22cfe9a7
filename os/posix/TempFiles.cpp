// The private temporary directory and unique temporary files.
//
// Every temporary file a run makes stays locked (a shared flock on a descriptor the run keeps)
// until the run deletes it or ends, however it ends. The first use of the temporary directory
// in a run removes the temporary files that no run holds any more: the leftovers of runs that
// were killed. Only files named the way GetTempFileName names them are touched; the folders of
// the mail hand-over and anything else in the directory are left alone. Files built beside the
// file they are to replace are held and cleared alike, by their own pattern, in their own
// directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "formats/Ascii.h"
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

// The temporary files this process made and still holds, by path.
struct HeldFiles {
  std::mutex mutex;
  std::map<std::string, UniqueFd> files;
  std::set<std::string> cleanedDirectories;
};

HeldFiles& Held() {
  static HeldFiles held;
  return held;
}

// Opens the existing entry `name` of `baseFd` as a directory and checks that it is a private
// directory of this user. Opening without following a link and checking the open descriptor
// leaves no gap between the check and what was checked.
UniqueFd OpenPrivateDirectory(int baseFd, const std::string& name) {
  UniqueFd dir(openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    if (errno != ELOOP && errno != ENOTDIR) {
      posix::FailFromErrno();
      return dir;
    }
    struct stat entry {};
    const bool isLink =
        fstatat(baseFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
    posix::Fail(isLink ? kErrorIsSymbolicLink : kErrorDirectory);
    return dir;
  }
  struct stat info {};
  if (fstat(dir.get(), &info) != 0) {
    SetLastErrorFromErrno();
    return UniqueFd();
  }
  if (info.st_uid != geteuid()) {
    posix::Fail(kErrorNotOwner);
    return UniqueFd();
  }
  if ((info.st_mode & 077) != 0) {
    posix::Fail(kErrorOpenToOthers);
    return UniqueFd();
  }
  return dir;
}

// The end of every unique name: eight hexadecimal digits, ".tmp".
constexpr size_t kUniqueTail = 8 + 4;

// True when `name` ends, from `digits` on, in exactly the unique name's tail.
bool EndsInUniqueTail(const std::string& name, size_t digits) {
  if (name.size() != digits + kUniqueTail) return false;
  for (size_t i = digits; i < digits + 8; ++i) {
    if (!IsHexDigit(name[i])) return false;
  }
  return name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// A name as GetTempFileName makes them: up to three characters, eight hexadecimal digits, ".tmp".
bool IsTemporaryFileName(const std::string& name) {
  if (name.size() < kUniqueTail || name.size() > kUniqueTail + 3 || name.front() == '.') {
    return false;
  }
  return EndsInUniqueTail(name, name.size() - kUniqueTail);
}

// Removes the files in `dirFd` whose names pass `isLeftover`, that this user owns and that no
// running process holds.
void RemoveLeftovers(int dirFd, const std::function<bool(const std::string&)>& isLeftover) {
  const int listFd = dup(dirFd);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isLeftover(name)) continue;
    UniqueFd file(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid()) {
      continue;
    }
    // Held by nobody: the run that made it has ended.
    if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) unlinkat(dirFd, name.c_str(), 0);
  }
  closedir(dir);
}

// The first use of a directory for files of one pattern (`kind`) in this process clears it of
// leftovers of that pattern.
void RemoveLeftoversOnce(const std::string& kind, const std::string& path, int dirFd,
                         const std::function<bool(const std::string&)>& isLeftover) {
  {
    std::lock_guard<std::mutex> lock(Held().mutex);
    if (!Held().cleanedDirectories.insert(kind + ':' + path).second) return;
  }
  RemoveLeftovers(dirFd, isLeftover);
}

// Holds a shared lock on a new temporary file for as long as this process keeps it. False when
// a cleaning run removed the file between its creation and the lock: the caller makes another.
bool HoldTemporaryFile(UniqueFd fd, const std::string& path) {
  int result;
  do {
    result = flock(fd.get(), LOCK_SH);
  } while (result != 0 && errno == EINTR);
  struct stat info {};
  if (result != 0 || fstat(fd.get(), &info) != 0 || info.st_nlink == 0) return false;
  std::lock_guard<std::mutex> lock(Held().mutex);
  Held().files[path] = std::move(fd);
  return true;
}

}  // namespace

bool GetTempPath(std::string& dir) {
  const std::string base = TempBase();
  const std::string name = "sekuvo-" + std::to_string(geteuid());
  dir = base + name + kPathDelimiter;
  UniqueFd baseFd(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!baseFd.valid()) {
    posix::SetLastErrorForPath(base);
    return false;
  }
  if (mkdirat(baseFd.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno();
    return false;
  }
  UniqueFd privateDir = OpenPrivateDirectory(baseFd.get(), name);
  if (!privateDir.valid()) return false;
  RemoveLeftoversOnce("temporary", dir, privateDir.get(), IsTemporaryFileName);
  return true;
}

bool NameUnnamedFile(FileHandle handle, const std::string& dir, const std::string& prefix,
                     std::string& path) {
  const int fd = static_cast<int>(handle);
  // Locked before it has a name, so that no cleaning run takes it meanwhile.
  UniqueFd hold(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!hold.valid() || flock(hold.get(), LOCK_SH) != 0) return posix::FailFromErrno();
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  std::string named;
  if (!posix::MakeUniquelyNamed(
          dir.empty() ? dir : IncludeTrailingPathDelimiter(dir), prefix.substr(0, 3),
          [&](const std::string& candidate) {
            return linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(),
                          AT_SYMLINK_FOLLOW) == 0;
          },
          named)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(Held().mutex);
  Held().files[named] = std::move(hold);
  path = named;
  return true;
}

bool GetTempFileName(const std::string& dir, const std::string& prefix, std::string& path) {
  const std::string stem = prefix.substr(0, 3);
  if (stem.find(kPathDelimiter) != std::string::npos) return posix::Fail(kErrorInvalidName);
  return posix::CreateHeldFile(dir, stem, path);
}

namespace posix {

bool CreateHeldFile(const std::string& dir, const std::string& stem, std::string& path) {
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    UniqueFd fd;
    std::string created;
    if (!CreateUniqueFile(dir.empty() ? dir : IncludeTrailingPathDelimiter(dir), stem, 0600, fd,
                          created)) {
      return false;
    }
    if (HoldTemporaryFile(std::move(fd), created)) {
      path = created;
      return true;
    }
  }
  return Fail(kErrorFileExists);
}

void RemoveUnheldFilesOnce(const std::string& dir, const std::string& stem) {
  UniqueFd dirFd(open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd.valid()) return;
  RemoveLeftoversOnce(stem, dir, dirFd.get(), [&stem](const std::string& name) {
    return name.compare(0, stem.size(), stem) == 0 && EndsInUniqueTail(name, stem.size());
  });
}

void ReleaseTemporaryFile(const std::string& path) {
  UniqueFd released;
  std::lock_guard<std::mutex> lock(Held().mutex);
  const auto found = Held().files.find(path);
  if (found == Held().files.end()) return;
  released = std::move(found->second);
  Held().files.erase(found);
}

bool MakeUniquelyNamed(const std::string& dir, const std::string& stem,
                       const std::function<bool(const std::string&)>& make, std::string& path) {
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    uint32_t number = 0;
    if (!GetSystemRandomBytes({reinterpret_cast<uint8_t*>(&number), sizeof number})) {
      return false;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(number));
    const std::string candidate = dir + stem + hex + ".tmp";
    if (make(candidate)) {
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

bool CreateUniqueFile(const std::string& dir, const std::string& stem, unsigned mode, UniqueFd& fd,
                      std::string& path) {
  return MakeUniquelyNamed(
      dir, stem,
      [&](const std::string& candidate) {
        fd = UniqueFd(open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           static_cast<mode_t>(mode)));
        return fd.valid();
      },
      path);
}

}  // namespace posix
}  // namespace sekuvo::os
