// Started programs through CreateProcessW: no shell, the caller's arguments quoted into one
// command line by the rules the C runtime's parser (CommandLineToArgvW) undoes, and the process
// handle kept until the program has been waited for.
#include "os/Process.h"

#include <string>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {

struct ChildProcess::Native {
  windows::UniqueHandle process;
  DWORD id = 0;
};

namespace {

// Exit code of a program this one ended (TerminateProcess), as an ordinary failure.
constexpr UINT kKilledExitCode = 1;

// One argument as the C runtime's parser reads it back unchanged: quoted when it is empty or
// holds a blank, a tab or a quote; inside quotes, backslashes are doubled only where a quote
// follows them.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote are doubled too.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The program's file: a path taken against the current directory, a bare name looked up in the
// directories of %PATH% (with ".exe" added when it has no extension), never in the current
// directory first as CreateProcess itself would.
bool ResolveProgram(const std::string& program, std::wstring& file) {
  if (program.find_first_of("\\/") != std::string::npos) {
    return windows::ToWide(FullPathName(program), file);
  }
  const std::string name = ExtractFileExt(program).empty() ? program + ".exe" : program;
  const std::string path = GetEnvironmentVariable("PATH");
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    const std::string candidate = IncludeTrailingPathDelimiter(dir) + name;
    if (FileExists(candidate)) return windows::ToWide(candidate, file);
  }
  return windows::Fail(kErrorFileNotFound);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& workingDirectory) {
  std::wstring file, name, directory;
  if (!ResolveProgram(program, file) || !windows::ToWide(program, name)) return nullptr;
  if (!workingDirectory.empty() && !windows::ToWide(workingDirectory, directory)) {
    return nullptr;
  }
  std::wstring commandLine = QuotedArgument(name);
  for (const std::string& argument : arguments) {
    std::wstring wide;
    if (!windows::ToWide(argument, wide)) return nullptr;
    commandLine += L' ' + QuotedArgument(wide);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
    windows::FailFromSystem();
    return nullptr;
  }
  CloseHandle(started.hThread);
  auto native = std::make_unique<Native>();
  native->process = windows::UniqueHandle(started.hProcess);
  native->id = started.dwProcessId;
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(native)));
}

ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}

// The handle closes with the object; the program goes on.
ChildProcess::~ChildProcess() = default;

bool ChildProcess::Collect(bool block) {
  if (exitCode_) return true;
  const DWORD waited = WaitForSingleObject(native_->process.get(), block ? INFINITE : 0);
  if (waited == WAIT_FAILED) return windows::FailFromSystem();
  if (waited != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(native_->process.get(), &code)) return windows::FailFromSystem();
  exitCode_ = code;
  return true;
}

bool ChildProcess::Wait(uint32_t timeoutMilliseconds) {
  if (exitCode_) return true;
  const DWORD waited =
      WaitForSingleObject(native_->process.get(),
                          timeoutMilliseconds == kInfiniteWait ? INFINITE : timeoutMilliseconds);
  if (waited == WAIT_FAILED) return windows::FailFromSystem();
  if (waited != WAIT_OBJECT_0) return windows::Fail(kErrorTimeout);
  return Collect(false);
}

bool ChildProcess::Kill() {
  if (Collect(false)) return true;
  // The handle keeps the process object, so it cannot stand for another program.
  if (!TerminateProcess(native_->process.get(), kKilledExitCode)) {
    const DWORD error = ::GetLastError();
    // A program that ended by itself meanwhile cannot be ended again.
    return Collect(false) || windows::Fail(error);
  }
  return Collect(true);
}

uint32_t ChildProcess::Id() const { return native_->id; }

}  // namespace sekuvo::os
