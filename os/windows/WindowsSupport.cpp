/*
 * Converts names between UTF-8 and wide text, closes owned handles and creates files under random
 * names. Fail and FailFromSystem store an error code and return false, so ToWide and close can
 * record a failure and leave in one return statement. CreateUniquelyNamedFile builds on the rest:
 * it converts each candidate name, holds the opened handle in a UniqueHandle and reports through
 * the same two functions.
 */
#include "os/windows/WindowsSupport.h"

#include <cstdio>

#include "os/Errors.h"
#include "os/System.h"

namespace sekuvo::os::windows {

bool ToWide(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.find('\0') != std::string_view::npos) return Fail(kErrorInvalidName);
  const int size = static_cast<int>(text.size());
  // The first call only measures and the second fills. As the size is passed explicitly, the
  // length counts no closing zero and is exactly the string's size.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return Fail(kErrorInvalidName);
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return true;
}

std::string ToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed first, or it would leak; the self-check keeps a self-move
    // from closing the handle it should keep.
    close();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
  }
  return *this;
}

UniqueHandle::~UniqueHandle() { close(); }

bool UniqueHandle::close() {
  if (!valid()) return true;
  // The member is emptied before CloseHandle runs, so even after a failed close the destructor
  // does not close the same handle value again.
  return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0 || FailFromSystem();
}

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailFromSystem() {
  const DWORD code = ::GetLastError();
  // A failure without a code of its own still must not read as success.
  SetLastError(code == ERROR_SUCCESS ? uint32_t{kErrorInvalidFunction} : uint32_t{code});
  return false;
}

UniqueHandle CreateUniquelyNamedFile(const std::string& dir, const std::string& stem, DWORD access,
                                     DWORD share, DWORD attributes, std::string& path) {
  // Names tried before giving up; with 32 random bits a clash is already rare.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    uint32_t number = 0;
    if (!GetSystemRandomBytes({reinterpret_cast<uint8_t*>(&number), sizeof number})) return {};
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(number));
    const std::string candidate = dir + stem + hex + ".tmp";
    std::wstring wide;
    if (!ToWide(candidate, wide)) return {};
    UniqueHandle file(
        CreateFileW(wide.c_str(), access, share, nullptr, CREATE_NEW, attributes, nullptr));
    if (file.valid()) {
      path = candidate;
      return file;
    }
    // Only a name clash is worth another number; other errors end the loop at once with the
    // system's code.
    if (::GetLastError() != ERROR_FILE_EXISTS) {
      FailFromSystem();
      return {};
    }
  }
  Fail(kErrorFileExists);
  return {};
}

}  // namespace sekuvo::os::windows
