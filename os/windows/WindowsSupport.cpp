#include "os/windows/WindowsSupport.h"

#include "os/Errors.h"

namespace sekuvo::os::windows {

bool ToWide(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.find('\0') != std::string_view::npos) return Fail(kErrorInvalidName);
  const int size = static_cast<int>(text.size());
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
    close();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
  }
  return *this;
}

UniqueHandle::~UniqueHandle() { close(); }

bool UniqueHandle::close() {
  if (!valid()) return true;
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

}  // namespace sekuvo::os::windows
