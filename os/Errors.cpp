// Windows-style error codes on every platform: the per-thread last error, the translation of
// errno values, and the texts of the program's own codes; the system's texts for the others
// come from the platform (os/ErrorTexts.h).
#include "os/Errors.h"

#include <cerrno>
#include <string>

#include "os/ErrorTexts.h"

namespace sekuvo::os {
namespace {

// Kept apart from any system's own last error, which later calls may change.
thread_local uint32_t lastError = kErrorSuccess;

struct ErrnoMapping {
  int errnoValue;
  uint32_t code;
};

// errno values and the Windows code a Windows program meets in the same situation (the C run
// time of Windows reports through errno too). ENOENT is the file-not-found case; callers that
// know the path refine it to path-not-found when the directory is missing. EIO is a read fault
// here; the write path reports a write fault.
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
#ifdef EDQUOT
    {EDQUOT, kErrorDiskFull},
#endif
    {EFBIG, kErrorDiskFull},
    {ERANGE, kErrorInsufficientBuffer},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EBUSY, kErrorBusy},
    {ENAMETOOLONG, kErrorFilenameExceedRange},
    {ECANCELED, kErrorOperationAborted},
    {ETIMEDOUT, kErrorTimeout},
    {ELOOP, kErrorCantResolveFilename},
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
    {kErrorLibraryIs32Bit, "It is a 32-bit library, which a 64-bit program cannot load"},
    {kErrorLibraryIs64Bit, "It is a 64-bit library, which a 32-bit program cannot load"},
};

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
  return PlatformErrorText(code);
}

std::string WithNameInserted(std::string text, const std::string& name) {
  for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at)) {
    text.replace(at, 2, name);
    at += name.size();
  }
  return text;
}

}  // namespace sekuvo::os
