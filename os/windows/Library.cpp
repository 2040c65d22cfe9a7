// Dynamic libraries through LoadLibraryW and GetProcAddress; the loader's own codes (126 module
// not found, 127 procedure not found, 193 not a library of this program's kind) are the
// program's, except that a library of the other width (a 32-bit mail library for the 64-bit
// program, or the reverse) is named as such: the user can do something about that one.
#include <cstdint>
#include <cstring>
#include <string>

#include "os/Errors.h"
#include "os/System.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

thread_local std::string lastDetail;

constexpr bool kThis64Bit = sizeof(void*) == 8;
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;

// The machine a PE file is built for (its file header's first field), or 0 when the file is no
// PE file or cannot be read.
uint16_t PeMachine(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // The DOS header names where the "PE\0\0" signature is; the machine follows it.
  auto readAt = [file](LONG offset, void* into, DWORD count) {
    DWORD got = 0;
    return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(file, into, count, &got, nullptr) && got == count;
  };
  unsigned char dos[64] = {};
  unsigned char header[6] = {};
  uint16_t machine = 0;
  if (readAt(0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z') {
    int32_t peOffset = 0;
    std::memcpy(&peOffset, dos + 0x3C, sizeof peOffset);
    if (peOffset > 0 && readAt(peOffset, header, sizeof header) &&
        std::memcmp(header, "PE\0\0", 4) == 0) {
      machine = static_cast<uint16_t>(header[4] | (header[5] << 8));
    }
  }
  CloseHandle(file);
  return machine;
}

// The loader's code for a failed load: 193 for a library of the other width becomes the code
// that says which width it is.
uint32_t LoadFailureCode(const std::wstring& path, DWORD code) {
  if (code != ERROR_BAD_EXE_FORMAT) return code;
  const uint16_t machine = PeMachine(path);
  if (kThis64Bit && machine == kMachineI386) return kErrorLibraryIs32Bit;
  if (!kThis64Bit && machine == kMachineAmd64) return kErrorLibraryIs64Bit;
  return code;
}

// Keeps the loader's failure for LastLibraryErrorDetail: what was asked and the system's text,
// with the name in the place the text leaves for it ("%1"), and sets the last error to `code`.
void RememberFailure(const std::string& what, uint32_t code) {
  const std::string reason = WithNameInserted(SystemErrorText(code), what);
  lastDetail = what + ": " + (reason.empty() ? "error " + std::to_string(code) : reason);
  SetLastError(code);
}

}  // namespace

LibraryHandle LoadLibrary(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !windows::ToWide(path, wide)) {
    lastDetail = path.empty() ? "no library name" : path + ": not a valid name";
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // No box of the system for a library that is missing or damaged: the caller reports it.
  DWORD previousMode = 0;
  const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
  HMODULE library = LoadLibraryW(wide.c_str());
  if (!library) RememberFailure(path, LoadFailureCode(wide, ::GetLastError()));
  if (quiet) SetThreadErrorMode(previousMode, nullptr);
  return library;
}

void* GetProcAddress(LibraryHandle library, const std::string& name) {
  if (!library) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  FARPROC symbol = ::GetProcAddress(static_cast<HMODULE>(library), name.c_str());
  if (!symbol) {
    RememberFailure(name, ::GetLastError());
    return nullptr;
  }
  return reinterpret_cast<void*>(symbol);
}

void FreeLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

std::string LastLibraryErrorDetail() { return lastDetail; }

}  // namespace sekuvo::os
