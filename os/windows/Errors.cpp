// The system's texts of error codes on Windows, from FormatMessageW in the user's language.
#include <string>

#include "os/ErrorTexts.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {

// Without the closing line break and full stop, as strerror gives its texts on POSIX: the
// program's sentences that quote a system text end it themselves. Without inserts: a text with
// %1 is returned as it stands (os::WithNameInserted fills it).
std::string PlatformErrorText(uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return windows::ToUtf8(text);
}

}  // namespace sekuvo::os
