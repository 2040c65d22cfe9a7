// The console's secret line on Windows: CONIN$ with ENABLE_ECHO_INPUT off, read as UTF-16 and
// handed on as UTF-8; the prompt goes to CONOUT$.
#include "os/Terminal.h"

#include <algorithm>

#include "os/Errors.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

using windows::UniqueHandle;

constexpr DWORD kMostUnits = 4096;

UniqueHandle OpenConsole(const wchar_t* name) {
  return UniqueHandle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
}

}  // namespace

bool ReadHiddenLine(const std::string& prompt, char* buffer, size_t capacity, size_t& length) {
  const UniqueHandle input = OpenConsole(L"CONIN$"), output = OpenConsole(L"CONOUT$");
  DWORD saved = 0;
  if (!input.valid() || !output.valid() || GetConsoleMode(input.get(), &saved) == 0) {
    return windows::Fail(kErrorNotReady);
  }
  std::wstring wide;
  DWORD written = 0;
  if (windows::ToWide(prompt, wide)) {
    WriteConsoleW(output.get(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }
  if (SetConsoleMode(input.get(),
                     (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT) == 0) {
    return windows::FailFromSystem();
  }
  std::wstring units(kMostUnits, L'\0');
  DWORD got = 0;
  const bool read = ReadConsoleW(input.get(), units.data(), kMostUnits, &got, nullptr) != 0;
  const uint32_t code = read ? kErrorSuccess : static_cast<uint32_t>(::GetLastError());
  SetConsoleMode(input.get(), saved);
  WriteConsoleW(output.get(), L"\r\n", 2, &written, nullptr);
  if (!read) return windows::Fail(code);
  units.resize(got);
  while (!units.empty() && (units.back() == L'\n' || units.back() == L'\r')) units.pop_back();
  std::string line = windows::ToUtf8(units);
  std::fill(units.begin(), units.end(), L'\0');
  const bool fits = line.size() <= capacity;
  if (fits) {
    std::copy(line.begin(), line.end(), buffer);
    length = line.size();
  }
  std::fill(line.begin(), line.end(), '\0');
  return fits || windows::Fail(kErrorInsufficientBuffer);
}

}  // namespace sekuvo::os
