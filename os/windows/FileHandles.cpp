// File handles on Windows: CreateFileW handles, with the share modes as the system's own.
//
// kExclusive shares nothing, kDenyWrite lets others read, kDenyRead lets others write; kCompat
// and kDenyNone let others read and write. All but kExclusive let the file be renamed and
// deleted while it is open, as on POSIX: a temporary file is deleted by its stream before the
// stream's handle is closed. A conflict fails at once with kErrorSharingViolation, the
// system's own code.
#include <cstdint>

#include "os/Errors.h"
#include "os/FileTransfer.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

DWORD DesiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::kRead:
      return GENERIC_READ;
    case FileAccess::kWrite:
      return GENERIC_WRITE;
    case FileAccess::kReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

DWORD ShareMode(FileShare share) {
  switch (share) {
    case FileShare::kExclusive:
      return 0;
    case FileShare::kDenyWrite:
      return FILE_SHARE_READ | FILE_SHARE_DELETE;
    case FileShare::kDenyRead:
      return FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case FileShare::kCompat:
    case FileShare::kDenyNone:
      return windows::kShareAll;
  }
  return windows::kShareAll;
}

// The portable handle is the system's HANDLE held as an integer, so it is cast back as it came.
HANDLE ToHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

FileHandle FromHandle(windows::UniqueHandle file) {
  return file.valid() ? reinterpret_cast<FileHandle>(file.release()) : kInvalidFileHandle;
}

}  // namespace

FileHandle FileOpen(const std::string& path, FileAccess access, FileShare share) {
  return FromHandle(windows::OpenRegularFile(path, DesiredAccess(access), ShareMode(share),
                                             OPEN_EXISTING, kNoSizeLimit));
}

FileHandle FileCreate(const std::string& path) {
  return FromHandle(windows::OpenRegularFile(path, GENERIC_READ | GENERIC_WRITE, windows::kShareAll,
                                             CREATE_ALWAYS, kNoSizeLimit));
}

// Append-only access: the system puts every write at the end of the file as it is then.
FileHandle FileOpenAppend(const std::string& path) {
  return FromHandle(windows::OpenRegularFile(path, FILE_APPEND_DATA | SYNCHRONIZE,
                                             windows::kShareAll, OPEN_ALWAYS, kNoSizeLimit));
}

int64_t ReadPiece(FileHandle handle, void* buffer, size_t size) {
  DWORD got = 0;
  if (ReadFile(ToHandle(handle), buffer, static_cast<DWORD>(size), &got, nullptr)) return got;
  // The writer of a pipe has gone: the end of the data.
  if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
  windows::FailFromSystem();
  return -1;
}

int64_t WritePiece(FileHandle handle, const void* buffer, size_t size) {
  DWORD put = 0;
  if (WriteFile(ToHandle(handle), buffer, static_cast<DWORD>(size), &put, nullptr)) return put;
  windows::FailFromSystem();
  return -1;
}

int64_t FileSeek(FileHandle handle, int64_t offset, int whence) {
  DWORD method;
  switch (whence) {
    case 0:
      method = FILE_BEGIN;
      break;
    case 1:
      method = FILE_CURRENT;
      break;
    case 2:
      method = FILE_END;
      break;
    default:
      SetLastError(kErrorInvalidParameter);
      return -1;
  }
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(ToHandle(handle), distance, &position, method)) {
    windows::FailFromSystem();
    return -1;
  }
  return position.QuadPart;
}

// Sets the end of the file at `size` and leaves the position where it was, as ftruncate does.
bool FileTruncate(FileHandle handle, int64_t size) {
  const int64_t position = FileSeek(handle, 0, 1);
  if (position < 0 || FileSeek(handle, size, 0) < 0) return false;
  const bool truncated = SetEndOfFile(ToHandle(handle)) != 0 || windows::FailFromSystem();
  const uint32_t code = GetLastError();
  FileSeek(handle, position, 0);
  SetLastError(code);
  return truncated;
}

bool FileSync(FileHandle handle) {
  return FlushFileBuffers(ToHandle(handle)) != 0 || windows::FailFromSystem();
}

// Windows writes the file's cache back on its own; the sync at the end waits for the rest.
void StartFileWriteBack(FileHandle, int64_t, int64_t) {}

void FileClose(FileHandle handle) {
  if (handle == kInvalidFileHandle) return;
  windows::UniqueHandle closing(ToHandle(handle));
}

}  // namespace sekuvo::os
