// Opening files by name safely on Windows: nothing but regular files on a disk, and no device
// opened on the way, since opening a device (a serial port, the console) may already act.
#include <cctype>
#include <string>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os::windows {
namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The names Windows reserves for devices in every directory, with any extension ("NUL.txt").
bool IsReservedDeviceName(const std::string& path) {
  std::string name = UpperAscii(ExtractFileName(path));
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

// What the name alone shows it to be: 0 for a possible regular file.
uint32_t NotRegularByName(const std::string& path, const std::wstring& wide) {
  // The device namespace ("\\.\COM1", "\\.\pipe\name", "\\?\GLOBALROOT\...").
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) {
    return UpperAscii(path.substr(4, 5)) == "PIPE\\" ? kErrorIsFifo : kErrorIsDevice;
  }
  if (IsReservedDeviceName(path)) return kErrorIsDevice;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kErrorIsDirectory;
  }
  return kErrorSuccess;
}

uint32_t NotRegularByType(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return kErrorSuccess;
    case FILE_TYPE_PIPE:
      return kErrorIsFifo;
    default:
      return kErrorIsDevice;
  }
}

}  // namespace

UniqueHandle OpenRegularFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                             uint64_t maxSize) {
  std::wstring wide;
  if (path.empty()) {
    Fail(kErrorPathNotFound);
    return {};
  }
  if (!ToWide(path, wide)) return {};
  if (const uint32_t code = NotRegularByName(path, wide)) {
    Fail(code);
    return {};
  }
  // The checks below read the handle's attributes, which write or append access alone does not
  // allow; reading attributes takes no part in sharing.
  UniqueHandle file(CreateFileW(wide.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    FailFromSystem();
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  uint32_t code = NotRegularByType(file.get());
  if (code == kErrorSuccess && GetFileInformationByHandle(file.get(), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    code = kErrorIsDirectory;
  }
  if (code != kErrorSuccess) {
    Fail(code);
    return {};
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) {
    FailFromSystem();
    return {};
  }
  if (static_cast<uint64_t>(size.QuadPart) > maxSize) {
    Fail(kErrorFileTooLarge);
    return {};
  }
  return file;
}

}  // namespace sekuvo::os::windows
