// Identifiers and times of the running process and thread, and sleeping, from the system's own
// calls.
#include <atomic>
#include <functional>

#include "os/Errors.h"
#include "os/System.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

// Creation and exit are points in time, kernel and user are amounts of processor time, though all
// four come as FILETIME. The result is true in every case, so callers can return it directly.
bool FillTimes(const FILETIME& creation, const FILETIME& exit, const FILETIME& kernel,
               const FILETIME& user, ExecutionTimes& times) {
  times.creation = windows::FromFiletime(creation);
  times.exit = windows::FromFiletime(exit);
  times.kernel = windows::FromFiletime(kernel);
  times.user = windows::FromFiletime(user);
  return true;
}

}  // namespace

uint32_t GetCurrentProcessId() { return ::GetCurrentProcessId(); }

unsigned UsableProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  // A failed call or an empty mask counts as one processor, so the result is never 0.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
    return 1;
  }
  unsigned count = 0;
  // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, giving 3.
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

bool GetThreadTimes(ExecutionTimes& times) {
  FILETIME creation{}, exit{}, kernel{}, user{};
  // The pseudo-handle needs no closing.
  if (!::GetThreadTimes(::GetCurrentThread(), &creation, &exit, &kernel, &user)) {
    return windows::FailFromSystem();
  }
  return FillTimes(creation, exit, kernel, user, times);
}

bool GetProcessTimes(ExecutionTimes& times) {
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user)) {
    return windows::FailFromSystem();
  }
  return FillTimes(creation, exit, kernel, user, times);
}

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

namespace {

std::atomic<bool> stopRequested{false};
std::function<void()>* stopHandler = nullptr;

// The system calls this on a thread of its own.
BOOL WINAPI NoteStopRequest(DWORD) {
  // The exchange lets only the first request run the handler, and StopRequested is already true
  // while it runs.
  if (!stopRequested.exchange(true) && stopHandler != nullptr) (*stopHandler)();
  // After Ctrl+C, TRUE keeps the system's default handler from ending the process.
  return TRUE;
}

}  // namespace

void CatchStopRequests(std::function<void()> onStop) {
  // Set before the registration, so that the first request finds it.
  stopHandler = new std::function<void()>(std::move(onStop));
  SetConsoleCtrlHandler(NoteStopRequest, TRUE);
}

bool StopRequested() { return stopRequested.load(); }

}  // namespace sekuvo::os
