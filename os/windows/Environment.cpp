// The process environment and command line on Windows, in wide text converted to UTF-8.
#include <optional>
#include <string>

#include "os/Files.h"
#include "os/System.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {

std::string GetEnvironmentVariable(const std::string& name) {
  std::wstring wide, value;
  if (name.empty() || !windows::ToWide(name, wide)) return {};
  if (!windows::CallForWideText(
          [&](DWORD size, wchar_t* buffer) {
            return GetEnvironmentVariableW(wide.c_str(), buffer, size);
          },
          value)) {
    return {};
  }
  return windows::ToUtf8(value);
}

// The system's own expansion: %NAME% compared without case; unknown names stay as written.
std::string ExpandEnvironmentStrings(const std::string& text) {
  std::wstring wide;
  if (text.empty() || !windows::ToWide(text, wide)) return text;
  std::wstring buffer(wide.size() + 1, L'\0');
  for (;;) {
    const DWORD needed =
        ExpandEnvironmentStringsW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (needed == 0) return text;
    if (needed <= buffer.size()) {
      buffer.resize(needed - 1);
      return windows::ToUtf8(buffer);
    }
    buffer.assign(needed, L'\0');
  }
}

std::optional<std::string> ProcessCommandLine() { return windows::ToUtf8(GetCommandLineW()); }

}  // namespace sekuvo::os
