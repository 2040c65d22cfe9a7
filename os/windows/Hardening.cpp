// Protection of the process and of its key material on Windows: no crash dump dialog and no
// error boxes of the system that would stop an unattended run, DLLs loaded from the system
// directory before any other, heap corruption ending the process, key memory kept out of the
// page file. And the standard streams of a windowed program, which has no console of its own.
#include <cstdio>
#include <new>

#include "os/Process.h"
#include "os/System.h"
#include "os/windows/Win32.h"

namespace sekuvo::os {

void HardenProcess() {
  // A calling program waits for the exit code: the system must not stop the run with a box
  // of its own (a missing disk, a crash report). Windows Error Reporting writes no dump of a
  // process that does not ask for one, so no key reaches a dump file through it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // A corrupted heap ends the process instead of letting it go on.
  HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
  // DLLs the system loads on the program's behalf come from the system directory, not from the
  // current directory, which the program switches to the questionnaire's folder. The mail
  // library is loaded by its full path and is not affected.
  // Windows 7 has the call only with its update KB2533623, so it is looked up, not imported.
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall>(
      kernel ? reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories"))
             : nullptr);
  if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  SetDllDirectoryW(L"");
}

namespace {

// Whether the starter gave the program a usable handle for this stream: a pipe, a file or a
// console. A windowed program started without one has none.
bool HasStandardHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ConnectStandardStreams() {
  const bool hasOutput = HasStandardHandle(STD_OUTPUT_HANDLE);
  const bool hasError = HasStandardHandle(STD_ERROR_HANDLE);
  if (hasOutput && hasError) return;
  // Started from a console (a command prompt) without redirection: write there. Started from
  // Explorer or by a windowed caller there is no console, and none is made: nothing appears.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // A stream that cannot be reopened stays as it was: silent, as without a console.
  if (!hasOutput) static_cast<void>(std::freopen("CONOUT$", "w", stdout));
  if (!hasError) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
}

// Whole pages of their own, so that unlocking one block never unlocks a neighbour's page.
void* AllocateKeyMemory(size_t size) {
  const size_t length = size == 0 ? 1 : size;
  void* block = VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  // May be refused (the working-set quota); the bytes are still wiped.
  VirtualLock(block, length);
  return block;
}

void FreeKeyMemory(void* block, size_t size) {
  if (block == nullptr) return;
  VirtualUnlock(block, size == 0 ? 1 : size);
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace sekuvo::os
