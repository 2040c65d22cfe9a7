// Files and directories: existence, deletion, renaming, whole-file reads, the copy and the
// atomic write that never leave a half-written target, sizes and times.
#include "os/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "os/Errors.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

using posix::UniqueFd;

constexpr size_t kCopyBufferSize = size_t{64} * 1024;

bool StatPath(const std::string& path, struct stat& info) {
  if (stat(path.c_str(), &info) == 0) return true;
  posix::SetLastErrorForPath(path);
  return false;
}

// Writes all of `data`; false with the last error set when the file takes no more.
bool WriteAll(int fd, const char* data, size_t size) {
  const int64_t written = FileWrite(fd, data, static_cast<int64_t>(size));
  return written == static_cast<int64_t>(size);
}

bool CopyContents(int from, int to) {
  char buffer[kCopyBufferSize];
  for (;;) {
    const int64_t got = FileRead(from, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(got))) return false;
  }
}

void SyncDirectoryOf(const std::string& path) {
  const std::string dir = ExtractFilePath(path);
  UniqueFd fd(open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) FileSync(fd.get());
}

// A new file in the directory of `target`, to be renamed over it once complete. The name
// starts with a dot so that directory listings do not show it meanwhile, and has a fixed
// length so that a long target name cannot make it too long.
bool CreateSibling(const std::string& target, unsigned mode, UniqueFd& fd, std::string& path) {
  return posix::CreateUniqueFile(ExtractFilePath(target), ".sekuvo", mode, fd, path);
}

// A file without a name in the directory of `target` (O_TMPFILE), where the file system
// offers that and /proc can give it a name at the end: a run killed while filling it leaves
// nothing behind.
UniqueFd CreateUnnamedSibling(const std::string& target, unsigned mode) {
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) != 0) return UniqueFd();
  const std::string dir = ExtractFilePath(target);
  return UniqueFd(open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                       static_cast<mode_t>(mode)));
#else
  (void)target;
  (void)mode;
  return UniqueFd();
#endif
}

// Gives the complete unnamed file a hidden name beside `target`, to be renamed over it.
bool LinkUnnamedSibling(int fd, const std::string& target, std::string& path) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  return posix::MakeUniquelyNamed(
      ExtractFilePath(target), ".sekuvo",
      [&](const std::string& candidate) {
        return linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
      },
      path);
}

// Fills a new sibling of `target` through `fill`, syncs it and renames it over `target`, then
// syncs the directory. On any failure the sibling is removed and `target` is as it was.
template <typename Fill>
bool ReplaceThroughSibling(const std::string& target, unsigned mode, Fill fill) {
  std::string sibling;
  UniqueFd fd = CreateUnnamedSibling(target, mode);
  const bool unnamed = fd.valid();
  if (!unnamed && !CreateSibling(target, mode, fd, sibling)) return false;
  // The creation mode passed through the umask; give the file exactly the mode asked for.
  bool replaced = (fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 || posix::FailFromErrno()) &&
                  fill(fd.get()) && FileSync(fd.get()) &&
                  (!unnamed || LinkUnnamedSibling(fd.get(), target, sibling)) &&
                  (fd.close() || posix::FailFromErrno()) && MoveFileReplacing(sibling, target);
  if (!replaced) {
    const uint32_t code = GetLastError();
    if (!sibling.empty()) unlink(sibling.c_str());
    SetLastError(code);
    return false;
  }
  // The new contents are in place; a file system that cannot sync its directories still has
  // them, so this last step does not decide the result.
  SyncDirectoryOf(target);
  return true;
}

// The file a write to `path` must replace: the target of a symbolic link, in its own directory.
bool ReplacementTarget(const std::string& path, std::string& target) {
  if (!posix::ResolveTrustedPath(path, target)) return false;
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0) {
    if (const uint32_t code = posix::NotRegularFileError(info.st_mode)) return posix::Fail(code);
  }
  return true;
}

UniqueFd OpenForReading(const std::string& path, struct stat& info, uint64_t maxSize) {
  UniqueFd fd = posix::OpenRegularFile(path, O_RDONLY, maxSize);
  if (fd.valid() && fstat(fd.get(), &info) != 0) {
    SetLastErrorFromErrno();
    return UniqueFd();
  }
  return fd;
}

// Copies into a target that must not exist yet; a failed copy removes what it created.
bool CopyToNewFile(int from, const std::string& to, unsigned mode) {
  UniqueFd fd(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(mode)));
  if (!fd.valid()) {
    posix::SetLastErrorForPath(to);
    return false;
  }
  if (CopyContents(from, fd.get()) && FileSync(fd.get()) && fd.close()) return true;
  const uint32_t code = GetLastError();
  fd.close();
  unlink(to.c_str());
  SetLastError(code);
  return false;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) == 0) {
    posix::ReleaseTemporaryFile(path);
    return true;
  }
  posix::SetLastErrorForPath(path);
  return false;
}

bool CreateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return posix::Fail(kErrorAlreadyExists);
  posix::SetLastErrorForPath(path);
  return false;
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  const int renameErrno = errno;
  // A missing entry is either the source or the target's directory.
  struct stat info {};
  const bool sourceExists = lstat(from.c_str(), &info) == 0;
  errno = renameErrno;
  posix::SetLastErrorForPath(renameErrno == ENOENT && sourceExists ? to : from);
  return false;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  struct stat info {};
  UniqueFd source = OpenForReading(from, info, kNoSizeLimit);
  if (!source.valid()) return false;
  const unsigned mode = info.st_mode & 0777;
  if (failIfExists) return CopyToNewFile(source.get(), to, mode);
  std::string target;
  if (!ReplacementTarget(to, target)) return false;
  return ReplaceThroughSibling(target, mode,
                               [&](int fd) { return CopyContents(source.get(), fd); });
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
  std::string target;
  if (!ReplacementTarget(path, target)) return false;
  struct stat info {};
  const unsigned mode = stat(target.c_str(), &info) == 0 ? info.st_mode & 0777 : 0600;
  return ReplaceThroughSibling(target, mode,
                               [&](int fd) { return WriteAll(fd, data.data(), data.size()); });
}

bool CheckRegularFile(const std::string& path, uint64_t maxSize) {
  return posix::OpenRegularFile(path, O_RDONLY, maxSize).valid();
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool ReadWholeFile(const std::string& path, std::string& data, uint64_t maxSize) {
  struct stat info {};
  UniqueFd fd = OpenForReading(path, info, maxSize);
  if (!fd.valid()) return false;
  try {
    std::string contents;
    contents.reserve(static_cast<size_t>(info.st_size));
    char buffer[kCopyBufferSize];
    for (;;) {
      const int64_t got = FileRead(fd.get(), buffer, sizeof buffer);
      if (got < 0) return false;
      if (got == 0) break;
      contents.append(buffer, static_cast<size_t>(got));
      // A file that grows while it is read is held to the same limit.
      if (contents.size() > maxSize) return posix::Fail(kErrorFileTooLarge);
    }
    data = std::move(contents);
    return true;
  } catch (const std::bad_alloc&) {
    // A file larger than the memory available.
    return posix::Fail(kErrorNotEnoughMemory);
  }
}

bool GetFileTimes(const std::string& path, FileTime& creation, FileTime& lastWrite) {
#ifdef STATX_BTIME
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
    const auto toFileTime = [](const statx_timestamp& t) {
      return posix::FileTimeFromUnix(t.tv_sec, t.tv_nsec);
    };
    lastWrite = toFileTime(info.stx_mtime);
    creation = (info.stx_mask & STATX_BTIME) ? toFileTime(info.stx_btime) : lastWrite;
    return true;
  }
  if (errno != ENOSYS) {
    posix::SetLastErrorForPath(path);
    return false;
  }
#endif
  struct stat fallback {};
  if (!StatPath(path, fallback)) return false;
  lastWrite = posix::FileTimeFromUnix(fallback.st_mtim.tv_sec, fallback.st_mtim.tv_nsec);
  creation = lastWrite;
  return true;
}

bool GetFileSize(const std::string& path, uint64_t& size) {
  struct stat info {};
  if (!StatPath(path, info)) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

}  // namespace sekuvo::os
