// The process's places on Windows: its executable, the current directory, the Windows and
// system directories, and the system's own search for a file.
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

// The text of a call that fills a buffer of a given size, as GetWindowsDirectoryW does.
template <typename Call>
std::string WideTextOf(Call call) {
  std::wstring text;
  if (!windows::CallForWideText(call, text)) return {};
  return windows::ToUtf8(text);
}

}  // namespace

std::string ProgramFileName() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      windows::FailFromSystem();
      return {};
    }
    // A full buffer means the name was cut: try a larger one.
    if (length < buffer.size()) {
      buffer.resize(length);
      return windows::ToUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramDirectory() { return ExtractFilePath(ProgramFileName()); }

std::string GetCurrentDirectory() {
  return WideTextOf([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
}

bool SetCurrentDirectory(const std::string& dir) {
  std::wstring wide;
  if (!windows::ToWide(dir, wide)) return false;
  return SetCurrentDirectoryW(wide.c_str()) != 0 || windows::FailFromSystem();
}

// The program's folder is the directory of its executable, where a Windows program's files and
// the questionnaire program that starts it live.
std::string ProgramSiteFile(const std::string& programFileName, const std::string& ext) {
  return ChangeFileExt(programFileName, ext);
}

std::string ProgramOwnFolder(const std::string& programFileName) {
  return ExtractFilePath(programFileName);
}

std::string WindowsDirectory() {
  return WideTextOf([](DWORD size, wchar_t* buffer) { return GetWindowsDirectoryW(buffer, size); });
}

std::string SystemDirectory() {
  return WideTextOf([](DWORD size, wchar_t* buffer) { return GetSystemDirectoryW(buffer, size); });
}

// The system's search: the program's directory, the system directory, the Windows directory,
// the current directory, then the directories of PATH.
bool SearchPath(const std::string& fileName, std::string& foundPath) {
  if (fileName.empty()) return windows::Fail(kErrorInvalidParameter);
  std::wstring wide, found;
  if (!windows::ToWide(fileName, wide) || !windows::CallForWideText(
                                              [&](DWORD size, wchar_t* buffer) {
                                                return SearchPathW(nullptr, wide.c_str(), nullptr,
                                                                   size, buffer, nullptr);
                                              },
                                              found)) {
    return false;
  }
  if (!FileExists(windows::ToUtf8(found))) return windows::Fail(kErrorFileNotFound);
  foundPath = windows::ToUtf8(found);
  return true;
}

}  // namespace sekuvo::os
