// Windows-style error codes on POSIX: the errno translation, the per-thread last error and the
// system texts.
#include "os/Errors.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace sekuvo::os {
namespace {

thread_local uint32_t lastError = kErrorSuccess;

struct ErrnoMapping {
  int errnoValue;
  uint32_t code;
};

// errno values and the Windows code a Windows program meets in the same situation. ENOENT
// is the file-not-found case; callers that know the path refine it to path-not-found when
// the directory is missing. EIO is a read fault here; the write path reports a write fault.
constexpr ErrnoMapping kErrnoToCode[] = {
    {0, kErrorSuccess},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {ENOEXEC, kErrorBadExeFormat},
    {EROFS, kErrorWriteProtect},
    {EIO, kErrorReadFault},
    {ETXTBSY, kErrorSharingViolation},
    {ENOSYS, kErrorInvalidFunction},
    {EOPNOTSUPP, kErrorNotSupported},
#if ENOTSUP != EOPNOTSUPP
    {ENOTSUP, kErrorNotSupported},
#endif
    {EXDEV, kErrorNotSameDevice},
    {EEXIST, kErrorFileExists},
    {EINVAL, kErrorInvalidParameter},
    {EPIPE, kErrorBrokenPipe},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EFBIG, kErrorDiskFull},
    {ERANGE, kErrorInsufficientBuffer},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EBUSY, kErrorBusy},
    {ENAMETOOLONG, kErrorFilenameExceedRange},
    {ECANCELED, kErrorOperationAborted},
    {ETIMEDOUT, kErrorTimeout},
    {ELOOP, kErrorCantResolveFilename},
};

// The system text of a code is the strerror text of the errno that means the same thing.
// Codes without such an errno have no text:
//   13 invalid data, 21 not ready, 33 lock violation, 38 end of file, 122 insufficient
//   buffer, 123 invalid name, 127 procedure not found, 232 no data, 234 more data,
//   259 no more items, 1012 cannot read.
// 126 (module not found) reads as a missing file; 32 (sharing violation) as the refused
// lock it is on this platform; 1460 (time-out) as an expired timer.
constexpr ErrnoMapping kCodeText[] = {
    {ENOSYS, kErrorInvalidFunction},
    {ENOENT, kErrorFileNotFound},
    {ENOENT, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {ENOEXEC, kErrorBadFormat},
    {ENOMEM, kErrorOutOfMemory},
    {ENOEXEC, kErrorBadExeFormat},
    {EXDEV, kErrorNotSameDevice},
    {EROFS, kErrorWriteProtect},
    {EIO, kErrorWriteFault},
    {EIO, kErrorReadFault},
    {EWOULDBLOCK, kErrorSharingViolation},
    {ENOSPC, kErrorHandleDiskFull},
    {EOPNOTSUPP, kErrorNotSupported},
    {EEXIST, kErrorFileExists},
    {EINVAL, kErrorInvalidParameter},
    {EPIPE, kErrorBrokenPipe},
    {ENOSPC, kErrorDiskFull},
    {ENOENT, kErrorModNotFound},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EBUSY, kErrorBusy},
    {EEXIST, kErrorAlreadyExists},
    {ENAMETOOLONG, kErrorFilenameExceedRange},
    {ENOTDIR, kErrorDirectory},
    {ECANCELED, kErrorOperationAborted},
    {ELOOP, kErrorCantResolveFilename},
    {ETIME, kErrorTimeout},
};

// The texts of the program's own codes.
struct OwnCodeText {
  uint32_t code;
  const char* text;
};
constexpr OwnCodeText kOwnCodeText[] = {
    {kErrorFileTooLarge, "The file is larger than allowed"},
    {kErrorIsDirectory, "It is a directory"},
    {kErrorIsFifo, "It is a named pipe (FIFO)"},
    {kErrorIsDevice, "It is a device"},
    {kErrorIsSocket, "It is a socket"},
    {kErrorUntrustedLink,
     "It is a symbolic link of another user in a directory where others may write"},
    {kErrorIsSymbolicLink, "It is a symbolic link"},
    {kErrorNotOwner, "It belongs to another user"},
    {kErrorOpenToOthers, "Other users have access to it"},
};

// strerror_r comes in two shapes (GNU returns a pointer, XSI fills the buffer); accept both.
[[maybe_unused]] std::string StrerrorResult(const char* text, const char*) { return text; }
[[maybe_unused]] std::string StrerrorResult(int result, const char* buffer) {
  return result == 0 ? std::string(buffer) : std::string();
}

std::string ErrnoText(int errnoValue) {
  char buffer[256] = {};
  return StrerrorResult(strerror_r(errnoValue, buffer, sizeof buffer), buffer);
}

}  // namespace

uint32_t GetLastError() { return lastError; }

void SetLastError(uint32_t code) { lastError = code; }

uint32_t ErrorFromErrno(int errnoValue) {
  for (const auto& mapping : kErrnoToCode) {
    if (mapping.errnoValue == errnoValue) return mapping.code;
  }
  return kErrorInvalidFunction;
}

uint32_t SetLastErrorFromErrno() {
  const uint32_t code = ErrorFromErrno(errno);
  SetLastError(code);
  return code;
}

std::string SystemErrorText(uint32_t code) {
  for (const auto& entry : kOwnCodeText) {
    if (entry.code == code) return entry.text;
  }
  for (const auto& entry : kCodeText) {
    if (entry.code == code) return ErrnoText(entry.errnoValue);
  }
  return {};
}

}  // namespace sekuvo::os
