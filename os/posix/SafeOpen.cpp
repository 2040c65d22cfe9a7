// Opening files by name safely: symbolic links resolved under the protected-symlinks rule, and
// nothing but regular files, opened without ever waiting on a named pipe or a device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os::posix {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string ParentOf(const std::string& dir) {
  const size_t slash = dir.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

std::string Join(const std::string& dir, const std::string& name) {
  std::string joined = dir;
  if (joined.empty() || joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

// The kernel's rule (fs.protected_symlinks): in a sticky directory that others may write, only
// links of the follower or of the directory's owner are followed.
bool MayFollow(const std::string& dir, const struct stat& link) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

}  // namespace

bool ResolveTrustedPath(const std::string& path, std::string& resolved) {
  if (path.empty()) return Fail(kErrorPathNotFound);
  std::deque<std::string> pending = Components(FullPathName(path));
  std::string current = "/";
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      current = ParentOf(current);
      continue;
    }
    const std::string candidate = Join(current, part);
    struct stat info {};
    if (lstat(candidate.c_str(), &info) != 0) {
      if (errno == ENOENT && !pending.empty()) return Fail(kErrorPathNotFound);
      if (errno != ENOENT) return FailFromErrno();
      current = candidate;  // a file still to be made
      continue;
    }
    if (!S_ISLNK(info.st_mode)) {
      current = candidate;
      continue;
    }
    if (++links > kMaxLinks) return Fail(kErrorCantResolveFilename);
    if (!MayFollow(current, info)) return Fail(kErrorUntrustedLink);
    char buffer[PATH_MAX];
    const ssize_t length = readlink(candidate.c_str(), buffer, sizeof buffer);
    if (length < 0) return FailFromErrno();
    if (static_cast<size_t>(length) >= sizeof buffer) return Fail(kErrorFilenameExceedRange);
    const std::string target(buffer, static_cast<size_t>(length));
    std::deque<std::string> targetParts = Components(target);
    pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
    if (!target.empty() && target.front() == '/') current.assign(1, '/');
  }
  resolved = current;
  return true;
}

uint32_t NotRegularFileError(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return kErrorSuccess;
    case S_IFDIR:
      return kErrorIsDirectory;
    case S_IFIFO:
      return kErrorIsFifo;
    case S_IFSOCK:
      return kErrorIsSocket;
    case S_IFLNK:
      return kErrorIsSymbolicLink;
    default:
      return kErrorIsDevice;
  }
}

UniqueFd OpenRegularFile(const std::string& path, int flags, uint64_t maxSize,
                         unsigned createMode) {
  std::string resolved;
  if (!ResolveTrustedPath(path, resolved)) return UniqueFd();
  // What the name is decides before anything is opened: opening a device may already act.
  struct stat info {};
  if (lstat(resolved.c_str(), &info) == 0) {
    if (const uint32_t code = NotRegularFileError(info.st_mode)) {
      Fail(code);
      return UniqueFd();
    }
  }
  // Without blocking and without following a link swapped in meanwhile; the descriptor is
  // checked again, so that what was opened is what was checked.
  UniqueFd fd(open(resolved.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(createMode)));
  if (!fd.valid()) {
    SetLastErrorForPath(resolved);
    return fd;
  }
  if (fstat(fd.get(), &info) != 0) {
    FailFromErrno();
    return UniqueFd();
  }
  if (const uint32_t code = NotRegularFileError(info.st_mode)) {
    Fail(code);
    return UniqueFd();
  }
  if (static_cast<uint64_t>(info.st_size) > maxSize) {
    Fail(kErrorFileTooLarge);
    return UniqueFd();
  }
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    FailFromErrno();
    return UniqueFd();
  }
  return fd;
}

}  // namespace sekuvo::os::posix
