// The class library's exception family.
//
// `Exception` carries a message and nothing else; every unit's own exception class derives
// from it, and the program's outer guards catch it. The subclasses below are the class
// library's own errors (streams, files, conversions, lists, system calls).
// An exception is a value with no shared state: it belongs to the thread that raises or catches it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace sekuvo {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Input/output failures (file reads and writes, paths that do not exist).
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::string message, uint32_t errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  uint32_t ErrorCode() const noexcept { return errorCode_; }

 private:
  uint32_t errorCode_;
};

// Stream failures: reading or writing fewer bytes than asked ("Stream read error").
class EStreamError : public Exception {
  using Exception::Exception;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
// A file stream that cannot be created ("Cannot create file %s") or opened.
class EFileStreamError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EFileStreamError {
  using EFileStreamError::EFileStreamError;
};
class EFOpenError : public EFileStreamError {
  using EFileStreamError::EFileStreamError;
};

// A text that is not a valid number, date or format argument.
class EConvertError : public Exception {
  using Exception::Exception;
};

// An index outside a list ("List index out of bounds (%d)").
class EListError : public Exception {
  using Exception::Exception;
};
// Raises EListError for `index`.
[[noreturn]] void RaiseListIndexError(int index);

// A failed system call, with the Windows-style code and the system's text as message.
class EOSError : public Exception {
 public:
  EOSError(std::string message, uint32_t errorCode)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  uint32_t ErrorCode() const noexcept { return errorCode_; }

 private:
  uint32_t errorCode_;
};

// Raises EOSError for `code` (default: the thread's last error) with the system's text,
// or "System Error.  Code: %d." when the code has none (RaiseLastOSError).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseOSError(uint32_t code);

}  // namespace sekuvo
