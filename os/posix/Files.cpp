// Files and directories: existence, deletion, renaming, whole-file reads, the copy and the
// atomic write that never leave a half-written target, sizes and times.
#include "os/Files.h"

#include <fcntl.h>
#include <sys/file.h>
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

// How much the kernel copies in one call, and how much new data may wait in the page cache
// before its write-back to the disk is started.
constexpr size_t kKernelCopyPiece = size_t{8} << 20;
constexpr int64_t kWriteBackPiece = int64_t{8} << 20;

// What one step of a copy achieved: bytes moved, the end of the source, a failure (last error
// set), or a refusal of the kernel to copy between these two files.
constexpr int64_t kCopyFailed = -1;
constexpr int64_t kCopyRefused = -2;

// Copies the next piece inside the kernel (copy_file_range), from and to both files' current
// offsets, so that the bytes never pass through this process.
int64_t CopyPieceInKernel(int from, int to) {
  for (;;) {
    const ssize_t moved = copy_file_range(from, nullptr, to, nullptr, kKernelCopyPiece, 0);
    if (moved >= 0) return moved;
    if (errno == EINTR) continue;
    // Refused between these files (other file systems, a file system without the call, an
    // older kernel): nothing was moved, so a plain copy can go on from the same offsets.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EPERM) {
      return kCopyRefused;
    }
    SetLastError(errno == EIO ? kErrorWriteFault : ErrorFromErrno(errno));
    return kCopyFailed;
  }
}

// Copies the next piece through a buffer of this process.
int64_t CopyPieceThroughBuffer(int from, int to) {
  char buffer[kCopyBufferSize];
  const int64_t got = FileRead(from, buffer, sizeof buffer);
  if (got <= 0) return got;
  return WriteAll(to, buffer, static_cast<size_t>(got)) ? got : kCopyFailed;
}

// Starts writing the given range of `fd` to the disk without waiting for it, so that the sync
// at the end finds little left to do. Only a hint: the sync still decides.
void StartWriteBack(int fd, int64_t offset, int64_t length) {
  sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

// Copies the rest of `from` into `to` from both files' current offsets: inside the kernel where
// it can, else through a buffer. The end of the source is always confirmed by a read, because
// some file systems report it from the kernel copy too early. The disk writes begin while the
// copy goes on.
bool CopyContents(int from, int to) {
  bool inKernel = true;
  int64_t written = 0, writeBackStart = 0;
  for (;;) {
    const int64_t moved = inKernel ? CopyPieceInKernel(from, to) : CopyPieceThroughBuffer(from, to);
    if (moved == kCopyFailed) return false;
    if (moved == kCopyRefused || (moved == 0 && inKernel)) {
      inKernel = false;
      continue;
    }
    if (moved == 0) return true;
    written += moved;
    if (written - writeBackStart >= kWriteBackPiece) {
      StartWriteBack(to, writeBackStart, written - writeBackStart);
      writeBackStart = written;
    }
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

// The hidden names a complete file is given beside its target before the rename that puts it
// in place: the same for the atomic writes and for the files built beside an export, so that
// what a run killed between the naming and the rename left is removed by a later run.
constexpr const char* kBesideStem = ".sekuvo-";

// Gives the complete unnamed file a hidden name beside `target`, to be renamed over it. The
// file is locked before it has a name, as a held temporary file is, so that no other run's
// clean-up takes it from under the rename; `hold` keeps the lock until it is closed, so that
// `fd` can be closed before the rename and a failing close still fails the write.
bool LinkUnnamedSibling(int fd, const std::string& target, UniqueFd& hold, std::string& path) {
  if (flock(fd, LOCK_SH) != 0) return posix::FailFromErrno();
  hold = UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!hold.valid()) return posix::FailFromErrno();
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  return posix::MakeUniquelyNamed(
      ExtractFilePath(target), kBesideStem,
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
  if (unnamed) posix::RemoveUnheldFilesOnce(ExtractFilePath(target), kBesideStem);
  UniqueFd hold;
  // The creation mode passed through the umask; give the file exactly the mode asked for.
  bool replaced = (fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 || posix::FailFromErrno()) &&
                  fill(fd.get()) && FileSync(fd.get()) &&
                  (!unnamed || LinkUnnamedSibling(fd.get(), target, hold, sibling)) &&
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

bool CreateFileBeside(const std::string& target, std::string& path) {
  std::string resolved;
  if (!ReplacementTarget(target, resolved)) return false;
  const std::string dir = ExtractFilePath(resolved);
  posix::RemoveUnheldFilesOnce(dir, kBesideStem);
  return posix::CreateHeldFile(dir, kBesideStem, path);
}

bool PutFileInPlace(const std::string& path, const std::string& target) {
  std::string resolved;
  if (!ReplacementTarget(target, resolved)) return false;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    posix::SetLastErrorForPath(path);
    return false;
  }
  if (!FileSync(fd.get()) || !MoveFileReplacing(path, resolved)) return false;
  posix::ReleaseTemporaryFile(path);
  // As after an atomic write: the contents are in place, the directory's sync does not decide.
  SyncDirectoryOf(resolved);
  return true;
}

bool PutNewFileInPlace(const std::string& path, const std::string& target) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    posix::SetLastErrorForPath(path);
    return false;
  }
  if (!FileSync(fd.get())) return false;
  // link() fails on an existing name, where rename() would replace it.
  if (link(path.c_str(), target.c_str()) != 0) return posix::FailFromErrno();
  unlink(path.c_str());
  posix::ReleaseTemporaryFile(path);
  SyncDirectoryOf(target);
  return true;
}

void StartFileWriteBack(FileHandle handle, int64_t offset, int64_t length) {
  StartWriteBack(static_cast<int>(handle), offset, length);
}

bool CheckRegularFile(const std::string& path, uint64_t maxSize) {
  return posix::OpenRegularFile(path, O_RDONLY, maxSize).valid();
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  const bool firstExists = stat(first.c_str(), &a) == 0;
  const bool secondExists = stat(second.c_str(), &b) == 0;
  if (firstExists || secondExists) {
    return firstExists && secondExists && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  std::string firstTarget, secondTarget;
  return posix::ResolveTrustedPath(first, firstTarget) &&
         posix::ResolveTrustedPath(second, secondTarget) && firstTarget == secondTarget;
}

FileHandle LockDirectoryOf(const std::string& path) {
  std::string target;
  if (!posix::ResolveTrustedPath(path, target)) return kInvalidFileHandle;
  const std::string dir = ExtractFilePath(target);
  UniqueFd fd(open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    posix::SetLastErrorForPath(dir);
    return kInvalidFileHandle;
  }
  int result;
  do {
    result = flock(fd.get(), LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    posix::FailFromErrno();
    return kInvalidFileHandle;
  }
  return fd.release();
}

void UnlockDirectory(FileHandle lock) {
  // Closing the directory's descriptor gives up its lock.
  if (lock != kInvalidFileHandle) ::close(static_cast<int>(lock));
}

FileHandle CreateUnnamedFileBeside(const std::string& target) {
  std::string resolved;
  if (!ReplacementTarget(target, resolved)) return kInvalidFileHandle;
  errno = EOPNOTSUPP;
  UniqueFd fd = CreateUnnamedSibling(resolved, 0600);
  if (!fd.valid() || fchmod(fd.get(), 0600) != 0) {
    posix::FailFromErrno();
    return kInvalidFileHandle;
  }
  // Files of the named fall-back that killed runs left here go, as with the named files.
  posix::RemoveUnheldFilesOnce(ExtractFilePath(resolved), kBesideStem);
  return fd.release();
}

bool PutUnnamedFileInPlace(FileHandle handle, const std::string& target) {
  std::string resolved;
  if (!ReplacementTarget(target, resolved)) return false;
  UniqueFd hold;
  std::string named;
  if (!FileSync(handle) || !LinkUnnamedSibling(static_cast<int>(handle), resolved, hold, named)) {
    return false;
  }
  if (!MoveFileReplacing(named, resolved)) {
    const uint32_t code = GetLastError();
    unlink(named.c_str());
    SetLastError(code);
    return false;
  }
  SyncDirectoryOf(resolved);
  return true;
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
