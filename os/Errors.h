// Windows-style system error codes and their texts.
//
// The units above this layer speak the error codes of the original platform (2 file not
// found, 5 access denied, 126 module not found, ...). Each platform maps its own errors to
// these codes in one place. The last-error code is kept per thread, as on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace sekuvo::os {

// The codes the system can meet. Values are those of the Windows API.
enum ErrorCode : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorBadFormat = 11,
  kErrorInvalidData = 13,
  kErrorOutOfMemory = 14,
  kErrorNotSameDevice = 17,
  kErrorWriteProtect = 19,
  kErrorNotReady = 21,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorSharingViolation = 32,
  kErrorLockViolation = 33,
  kErrorHandleEof = 38,
  kErrorHandleDiskFull = 39,
  kErrorNotSupported = 50,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorBrokenPipe = 109,
  kErrorDiskFull = 112,
  kErrorInsufficientBuffer = 122,
  kErrorInvalidName = 123,
  kErrorModNotFound = 126,
  kErrorProcNotFound = 127,
  kErrorDirNotEmpty = 145,
  kErrorBusy = 170,
  kErrorAlreadyExists = 183,
  kErrorBadExeFormat = 193,
  kErrorFileTooLarge = 223,
  kErrorFilenameExceedRange = 206,
  kErrorNoData = 232,
  kErrorMoreData = 234,
  kErrorNoMoreItems = 259,
  kErrorDirectory = 267,
  kErrorOperationAborted = 995,
  kErrorCantRead = 1012,
  kErrorTimeout = 1460,
  kErrorResourceTypeNotFound = 1813,
  kErrorCantResolveFilename = 1921,

  // Codes of this program's own (Windows leaves bit 29 to applications): what a file that is
  // refused is, and why a directory that must be private is not.
  kErrorIsDirectory = 0x20000001,
  kErrorIsFifo = 0x20000002,
  kErrorIsDevice = 0x20000003,
  kErrorIsSocket = 0x20000004,
  kErrorUntrustedLink = 0x20000005,  // another user's link in a directory others may write
  kErrorIsSymbolicLink = 0x20000006,
  kErrorNotOwner = 0x20000007,
  kErrorOpenToOthers = 0x20000008,
  // A library the loader refused because it is built for the other width (Windows says 193).
  kErrorLibraryIs32Bit = 0x20000009,
  kErrorLibraryIs64Bit = 0x2000000A,
};

// The calling thread's last error code (GetLastError / SetLastError).
uint32_t GetLastError();
void SetLastError(uint32_t code);

// Maps a POSIX errno value to the matching code above (kErrorInvalidFunction for the rest).
uint32_t ErrorFromErrno(int errnoValue);

// Sets the last error from errno and returns the code.
uint32_t SetLastErrorFromErrno();

// The system's text for a code (FormatMessage): the matching strerror text on POSIX, without a
// trailing line break. Empty for a code without a text.
std::string SystemErrorText(uint32_t code);

// A system text with `name` in the place it leaves for a name ("%1", as in the loader's
// "%1 is not a valid Win32 application."); other texts come back unchanged.
std::string WithNameInserted(std::string text, const std::string& name);

}  // namespace sekuvo::os
