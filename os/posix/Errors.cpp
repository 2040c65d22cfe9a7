// The system texts of the Windows-style codes on POSIX: the strerror text of the errno that
// means the same thing.
#include "os/Errors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "os/ErrorTexts.h"

namespace sekuvo::os {
namespace {

struct ErrnoMapping {
  int errnoValue;
  uint32_t code;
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

std::string PlatformErrorText(uint32_t code) {
  for (const auto& entry : kCodeText) {
    if (entry.code == code) return ErrnoText(entry.errnoValue);
  }
  return {};
}

}  // namespace sekuvo::os
