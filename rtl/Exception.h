// The class library's exception family.
//
// `Exception` carries a message and, where the failure has words for the person who uses the
// program (in the program's language, naming what they can act on), that text beside it: the
// message then goes to the log and the user text to the box. Every unit's own exception class
// derives from it, and the program's outer guards catch it. The subclasses below are the class
// library's own errors (streams, files, conversions, lists, system calls).
// An exception is a value with no shared state: it belongs to the thread that raises or catches it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace sekuvo {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, std::string userText = {})
      : message_(std::move(message)), userText_(std::move(userText)) {}
  const std::string& Message() const noexcept { return message_; }
  // The text for the user; empty when the message is all there is.
  const std::string& UserText() const noexcept { return userText_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  std::string userText_;
};

// What a box shows of `error`: its user text, or its message when it has none.
inline const std::string& TextForUser(const Exception& error) {
  return error.UserText().empty() ? error.Message() : error.UserText();
}

// Input/output failures (file reads and writes, paths that do not exist).
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::string message, uint32_t errorCode = 0, std::string userText = {})
      : Exception(std::move(message), std::move(userText)), errorCode_(errorCode) {}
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
