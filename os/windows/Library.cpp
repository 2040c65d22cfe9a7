// Dynamic libraries through LoadLibraryW and GetProcAddress; the loader's own codes (126 module
// not found, 127 procedure not found, 193 not a library of this program's kind) are the
// program's.
#include <string>

#include "os/Errors.h"
#include "os/System.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

thread_local std::string lastDetail;

// Keeps the loader's failure for LastLibraryErrorDetail: what was asked and the system's text.
void RememberFailure(const std::string& what) {
  const DWORD code = ::GetLastError();
  const std::string reason = SystemErrorText(code);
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
  if (!library) RememberFailure(path);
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
    RememberFailure(name);
    return nullptr;
  }
  return reinterpret_cast<void*>(symbol);
}

void FreeLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

std::string LastLibraryErrorDetail() { return lastDetail; }

}  // namespace sekuvo::os
