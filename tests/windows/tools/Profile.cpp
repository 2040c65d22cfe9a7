// The Win32 profile functions, for the tests that run the Windows program under Wine: they read
// and write INI files as Windows programs do, so the tests hold the program's files against an
// implementation nobody here wrote.
//
//   profile read FILE SECTION KEY [SECTION KEY ...]
//       prints each value as GetPrivateProfileStringW reads it, in UTF-8, one line each
//       ("(none)" for a value that is not there)
//   profile write FILE SECTION KEY VALUE
//       WritePrivateProfileStringW
//   profile new-utf16 FILE SECTION KEY VALUE
//       creates FILE as UTF-16 (its byte-order mark alone), then writes as "write" does, which
//       keeps the file in UTF-16
// Arguments come in UTF-8; exit code 0 on success, 1 on a failed call, 2 on bad usage.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/windows/tools/WideText.h"

namespace {

using sekuvo::test::Utf8;
using sekuvo::test::Wide;

// The arguments as the system gives them, in UTF-8.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

int Read(const std::vector<std::string>& arguments) {
  const std::wstring file = Wide(arguments[1]);
  for (size_t i = 2; i + 1 < arguments.size(); i += 2) {
    // A default no file holds tells a missing value from an empty one.
    const wchar_t* kMissing = L"\x1(none)";
    std::wstring value(32768, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(Wide(arguments[i]).c_str(), Wide(arguments[i + 1]).c_str(),
                                 kMissing, value.data(), 32768, file.c_str());
    value.resize(length);
    Print((value == kMissing ? std::string("(none)") : Utf8(value)) + "\n");
  }
  return 0;
}

int Write(const std::vector<std::string>& arguments) {
  return WritePrivateProfileStringW(Wide(arguments[2]).c_str(), Wide(arguments[3]).c_str(),
                                    Wide(arguments[4]).c_str(), Wide(arguments[1]).c_str())
             ? 0
             : 1;
}

int NewUtf16(const std::vector<std::string>& arguments) {
  HANDLE file = CreateFileW(Wide(arguments[1]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const unsigned char mark[] = {0xFF, 0xFE};
  DWORD written = 0;
  const bool wrote = WriteFile(file, mark, sizeof mark, &written, nullptr);
  CloseHandle(file);
  return wrote ? Write(arguments) : 1;
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = Arguments();
  const std::string command = arguments.empty() ? "" : arguments[0];
  if (command == "read" && arguments.size() >= 4 && arguments.size() % 2 == 0) {
    return Read(arguments);
  }
  if (command == "write" && arguments.size() == 5) return Write(arguments);
  if (command == "new-utf16" && arguments.size() == 5) return NewUtf16(arguments);
  Print("usage: profile read|write|new-utf16 FILE SECTION KEY [VALUE]\n");
  return 2;
}
