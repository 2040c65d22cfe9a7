// Clocks and time conversions on Windows: the system's own calls, with the program's 64-bit
// FileTime and SystemTime in place of FILETIME and SYSTEMTIME.
#include <cstdint>

#include "os/Errors.h"
#include "os/System.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

// The largest FILETIME the system converts (its signed 64-bit limit).
constexpr FileTime kMaxFileTime = INT64_MAX;

SystemTime FromSystemtime(const SYSTEMTIME& time) {
  return {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
          time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
}

SYSTEMTIME ToSystemtime(const SystemTime& time) {
  return {time.year, time.month,  time.dayOfWeek, time.day,
          time.hour, time.minute, time.second,    time.milliseconds};
}

}  // namespace

FileTime GetSystemTimeAsFileTime() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return windows::FromFiletime(now);
}

SystemTime GetSystemTime() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  return FromSystemtime(now);
}

SystemTime GetLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return FromSystemtime(now);
}

bool FileTimeToSystemTime(FileTime time, SystemTime& result) {
  if (time > kMaxFileTime) return windows::Fail(kErrorInvalidParameter);
  const FILETIME file = windows::ToFiletime(time);
  SYSTEMTIME broken{};
  if (!::FileTimeToSystemTime(&file, &broken)) return windows::FailFromSystem();
  result = FromSystemtime(broken);
  return true;
}

bool SystemTimeToFileTime(const SystemTime& time, FileTime& result) {
  const SYSTEMTIME broken = ToSystemtime(time);
  FILETIME file{};
  // Checked here as well: Wine converts 29 February of any year and dates past the last
  // FILETIME without complaint, where Windows refuses them.
  if (!IsValidSystemTime(time) || !::SystemTimeToFileTime(&broken, &file) ||
      windows::FromFiletime(file) > kMaxFileTime) {
    return windows::Fail(kErrorInvalidParameter);
  }
  result = windows::FromFiletime(file);
  return true;
}

// With the offset in force at the given instant (the time zone's daylight-saving rules for
// that date), so that a summer date converts with summer time even in winter; the system's
// FileTimeToLocalFileTime would take today's offset.
bool FileTimeToLocalFileTime(FileTime utc, FileTime& local) {
  if (utc > kMaxFileTime) return windows::Fail(kErrorInvalidParameter);
  const FILETIME file = windows::ToFiletime(utc);
  SYSTEMTIME universal{}, localTime{};
  FILETIME shifted{};
  if (!::FileTimeToSystemTime(&file, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &localTime) ||
      !::SystemTimeToFileTime(&localTime, &shifted)) {
    return windows::Fail(kErrorInvalidParameter);
  }
  // The milliseconds survive the round trip; the 100 ns below them are carried over.
  local = windows::FromFiletime(shifted) + utc % 10000;
  return true;
}

bool FileTimeToDosDateTime(FileTime time, uint16_t& dosDate, uint16_t& dosTime) {
  const FILETIME file = windows::ToFiletime(time);
  WORD date = 0, clock = 0;
  if (time > kMaxFileTime || !::FileTimeToDosDateTime(&file, &date, &clock)) {
    return windows::Fail(kErrorInvalidParameter);
  }
  dosDate = date;
  dosTime = clock;
  return true;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

int64_t QueryPerformanceCounter() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t QueryPerformanceFrequency() {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

}  // namespace sekuvo::os
