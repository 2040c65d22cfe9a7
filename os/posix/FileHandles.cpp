// File handles: plain descriptors, with the Windows share modes rendered as advisory flock(2)
// locks held for the life of the handle.
//
// kExclusive takes an exclusive lock and kDenyWrite a shared one, so that several deny-write
// readers may hold a file together while an exclusive opener is refused. kDenyRead has no
// advisory counterpart (a reader that takes no lock cannot be kept out); it takes an exclusive
// lock, which refuses every other locking opener. kCompat and kDenyNone take no lock. All locks
// are tried without waiting: a conflict fails at once with kErrorSharingViolation, as on Windows.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/Errors.h"
#include "os/FileTransfer.h"
#include "os/Files.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

using posix::UniqueFd;

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::kRead:
      return O_RDONLY;
    case FileAccess::kWrite:
      return O_WRONLY;
    case FileAccess::kReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

// The flock operation for a share mode, or 0 when the mode takes no lock.
int LockOperation(FileShare share) {
  switch (share) {
    case FileShare::kExclusive:
    case FileShare::kDenyRead:
      return LOCK_EX | LOCK_NB;
    case FileShare::kDenyWrite:
      return LOCK_SH | LOCK_NB;
    case FileShare::kCompat:
    case FileShare::kDenyNone:
      return 0;
  }
  return 0;
}

bool TakeShareLock(int fd, FileShare share) {
  const int operation = LockOperation(share);
  if (operation == 0) return true;
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  if (errno == EWOULDBLOCK) return posix::Fail(kErrorSharingViolation);
  SetLastErrorFromErrno();
  return false;
}

int ToFd(FileHandle handle) { return static_cast<int>(handle); }

}  // namespace

FileHandle FileOpen(const std::string& path, FileAccess access, FileShare share) {
  UniqueFd fd = posix::OpenRegularFile(path, OpenFlags(access), kNoSizeLimit);
  if (!fd.valid()) return kInvalidFileHandle;
  if (!TakeShareLock(fd.get(), share)) return kInvalidFileHandle;
  return fd.release();
}

FileHandle FileCreate(const std::string& path) {
  UniqueFd fd = posix::OpenRegularFile(path, O_RDWR | O_CREAT | O_TRUNC, kNoSizeLimit, 0600);
  return fd.valid() ? fd.release() : kInvalidFileHandle;
}

int64_t ReadPiece(FileHandle handle, void* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(ToFd(handle), buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    SetLastError(errno == EIO ? kErrorReadFault : ErrorFromErrno(errno));
    return -1;
  }
}

int64_t WritePiece(FileHandle handle, const void* buffer, size_t size) {
  for (;;) {
    const ssize_t put = write(ToFd(handle), buffer, size);
    if (put >= 0) return put;
    if (errno == EINTR) continue;
    SetLastError(errno == EIO ? kErrorWriteFault : ErrorFromErrno(errno));
    return -1;
  }
}

int64_t FileSeek(FileHandle handle, int64_t offset, int whence) {
  int origin;
  switch (whence) {
    case 0:
      origin = SEEK_SET;
      break;
    case 1:
      origin = SEEK_CUR;
      break;
    case 2:
      origin = SEEK_END;
      break;
    default:
      SetLastError(kErrorInvalidParameter);
      return -1;
  }
  const off_t position = lseek(ToFd(handle), static_cast<off_t>(offset), origin);
  if (position < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  return position;
}

bool FileTruncate(FileHandle handle, int64_t size) {
  if (ftruncate(ToFd(handle), static_cast<off_t>(size)) == 0) return true;
  SetLastErrorFromErrno();
  return false;
}

bool FileSync(FileHandle handle) {
  if (fsync(ToFd(handle)) == 0) return true;
  SetLastError(errno == EIO ? kErrorWriteFault : ErrorFromErrno(errno));
  return false;
}

void FileClose(FileHandle handle) {
  if (handle == kInvalidFileHandle) return;
  posix::UniqueFd closing(ToFd(handle));
}

}  // namespace sekuvo::os
