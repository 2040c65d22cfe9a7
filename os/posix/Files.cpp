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

// Fills a new sibling of `target` through `fill`, syncs it and renames it over `target`. On
// any failure the sibling is removed and `target` is as it was.
template <typename Fill>
bool ReplaceThroughSibling(const std::string& target, unsigned mode, Fill fill) {
  UniqueFd fd;
  std::string sibling;
  if (!CreateSibling(target, mode, fd, sibling)) return false;
  // The creation mode passed through the umask; give the file exactly the mode asked for.
  const bool replaced =
      (fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 || posix::FailFromErrno()) &&
      fill(fd.get()) && FileSync(fd.get()) && (fd.close() || posix::FailFromErrno()) &&
      MoveFileReplacing(sibling, target);
  if (!replaced) {
    const uint32_t code = GetLastError();
    unlink(sibling.c_str());
    SetLastError(code);
  }
  return replaced;
}

UniqueFd OpenForReading(const std::string& path, struct stat& info) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    posix::SetLastErrorForPath(path);
    return fd;
  }
  if (fstat(fd.get(), &info) != 0) {
    SetLastErrorFromErrno();
    return UniqueFd();
  }
  if (S_ISDIR(info.st_mode)) {
    SetLastError(kErrorAccessDenied);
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
  if (unlink(path.c_str()) == 0) return true;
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
  UniqueFd source = OpenForReading(from, info);
  if (!source.valid()) return false;
  const unsigned mode = info.st_mode & 0777;
  if (failIfExists) return CopyToNewFile(source.get(), to, mode);
  return ReplaceThroughSibling(to, mode,
                               [&](int target) { return CopyContents(source.get(), target); });
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
  struct stat info {};
  const unsigned mode = stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0600;
  if (!ReplaceThroughSibling(path, mode,
                             [&](int fd) { return WriteAll(fd, data.data(), data.size()); })) {
    return false;
  }
  // The new contents are in place; a file system that cannot sync its directories still has
  // them, so this last step does not decide the result.
  SyncDirectoryOf(path);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
  struct stat info {};
  UniqueFd fd = OpenForReading(path, info);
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
