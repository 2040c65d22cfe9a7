// Clocks, process and thread facts, randomness and dynamic libraries of the host system.
//
// Everything here is safe to call from any thread. Failures are reported through the return
// value and the thread's last error (os/Errors.h); nothing throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "os/Files.h"

namespace sekuvo::os {

// ---- Time -------------------------------------------------------------------------------

// A broken-down time (the Windows SYSTEMTIME). dayOfWeek: 0 Sunday to 6 Saturday.
struct SystemTime {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;

  bool operator==(const SystemTime&) const = default;
};

SystemTime GetSystemTime();  // UTC now
SystemTime GetLocalTime();   // local now
FileTime GetSystemTimeAsFileTime();
bool FileTimeToSystemTime(FileTime time, SystemTime& result);  // UTC to UTC broken down
bool FileTimeToLocalFileTime(FileTime utc, FileTime& local);
bool SystemTimeToFileTime(const SystemTime& time, FileTime& result);
// True for a date and time of the Gregorian calendar from 1601 to 30828 with every field in
// its range (no 29 February outside leap years); the day of the week is not looked at.
bool IsValidSystemTime(const SystemTime& time);

// The two-second FAT date and time words of a FILETIME (FileTimeToDosDateTime): the date
// packs (year - 1980) << 9 | month << 5 | day, the time hour << 11 | minute << 5 | second / 2.
// Fails with kErrorInvalidParameter outside 1980-01-01 to 2107-12-31.
bool FileTimeToDosDateTime(FileTime time, uint16_t& dosDate, uint16_t& dosTime);

// Milliseconds of a monotonic clock (GetTickCount); wraps at 2^32.
uint32_t GetTickCount();
// High-resolution counter and its frequency (QueryPerformanceCounter / -Frequency).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();

// ---- Process and thread -----------------------------------------------------------------

// The command line as the system handed it to the process, in one text (GetCommandLineW on
// Windows, which the parameter parser reads as it is), or nothing where programs receive their
// arguments one by one (POSIX): the caller then joins those.
std::optional<std::string> ProcessCommandLine();

uint32_t GetCurrentProcessId();
uint32_t GetCurrentThreadId();

// The processors the process may run on: those of its affinity set (sched_getaffinity,
// GetProcessAffinityMask), fewer on Linux when the CPU quota of its control group (cgroup v2
// cpu.max, its own and its parents') gives it less time. At least 1.
unsigned UsableProcessorCount();

// Times in FILETIME units (100 ns): creation as an absolute FILETIME, kernel and user times
// as durations. The thread's times are the calling thread's.
struct ExecutionTimes {
  FileTime creation = 0, exit = 0, kernel = 0, user = 0;
};
bool GetThreadTimes(ExecutionTimes& times);
bool GetProcessTimes(ExecutionTimes& times);

// Sleeps the calling thread.
void Sleep(uint32_t milliseconds);

// Requests from outside that the run stop: SIGTERM, SIGINT and SIGHUP on POSIX (a caller's
// time-out, Ctrl+C, a closed terminal, a logout); Ctrl+C, Ctrl+Break and the console's closing
// on Windows. From this call on such a request no longer ends the process at once: it is noted
// for StopRequested, and `onStop` is called once, on a thread of its own, so that the run can
// stop, remove what it made and report the outcome. Called once, before threads are started.
void CatchStopRequests(std::function<void()> onStop);
// A stop has been requested.
bool StopRequested();

// ---- Memory -----------------------------------------------------------------------------

// A block for key material: pages of its own, zero-filled, locked in memory (kept out of swap)
// where the system allows it and left out of core dumps. Throws std::bad_alloc when no memory is
// left. FreeKeyMemory takes the same size; the caller wipes the block first.
void* AllocateKeyMemory(size_t size);
void FreeKeyMemory(void* block, size_t size);

// ---- Randomness -------------------------------------------------------------------------

// Fills `buffer` from the operating system's random source (getrandom). False when the
// source fails; the buffer is then unspecified.
bool GetSystemRandomBytes(std::span<uint8_t> buffer);

// A GUID in the Windows layout (CoCreateGuid).
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  std::array<uint8_t, 8> data4{};
};
// A random (version 4, RFC 4122 variant) GUID from the system's random source.
bool CreateGuid(Guid& guid);

// ---- Dynamic libraries ------------------------------------------------------------------

using LibraryHandle = void*;

// LoadLibrary: a path with a separator is opened as it is; a bare name is looked up the way
// the platform's loader does. Failure: nullptr with kErrorModNotFound (126) for a missing
// file, or kErrorBadExeFormat (193) for a file that exists but is not a loadable library.
LibraryHandle LoadLibrary(const std::string& path);
// GetProcAddress: nullptr with kErrorProcNotFound (127) when the symbol is missing.
void* GetProcAddress(LibraryHandle library, const std::string& name);
void FreeLibrary(LibraryHandle library);
// The loader's own description of the last failure of LoadLibrary or GetProcAddress on this
// thread (dlerror), for logs.
std::string LastLibraryErrorDetail();

}  // namespace sekuvo::os
