// Windows error codes on Windows: the codes are the system's own, kept per thread apart from
// the system's last error (which any later call may change), with the system's texts from
// FormatMessageW and texts of the program's own for the codes it adds.
#include "os/Errors.h"

#include <cerrno>
#include <string>

#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

thread_local uint32_t lastError = kErrorSuccess;

struct ErrnoMapping {
  int errnoValue;
  uint32_t code;
};

// The C run time's errno values and the matching Windows codes, for the few library calls
// that report through errno.
constexpr ErrnoMapping kErrnoToCode[] = {
    {0, kErrorSuccess},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {EROFS, kErrorWriteProtect},
    {EIO, kErrorReadFault},
    {EXDEV, kErrorNotSameDevice},
    {EEXIST, kErrorFileExists},
    {EINVAL, kErrorInvalidParameter},
    {EPIPE, kErrorBrokenPipe},
    {ENOSPC, kErrorDiskFull},
    {ERANGE, kErrorInsufficientBuffer},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EBUSY, kErrorBusy},
    {ENAMETOOLONG, kErrorFilenameExceedRange},
};

// The texts of the program's own codes (the system has none for them).
struct OwnCodeText {
  uint32_t code;
  const char* text;
};
constexpr OwnCodeText kOwnCodeText[] = {
    {kErrorIsDirectory, "It is a directory"},
    {kErrorIsFifo, "It is a named pipe"},
    {kErrorIsDevice, "It is a device"},
    {kErrorIsSocket, "It is a socket"},
    {kErrorUntrustedLink, "It is a link of another user in a directory where others may write"},
    {kErrorIsSymbolicLink, "It is a symbolic link"},
    {kErrorNotOwner, "It belongs to another user"},
    {kErrorOpenToOthers, "Other users have access to it"},
};

// The system's message for `code` in the user's language, without its closing line break and
// without inserts (a text with %1 is returned as it stands).
std::string SystemMessage(uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return windows::ToUtf8(text);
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
  return SystemMessage(code);
}

}  // namespace sekuvo::os
