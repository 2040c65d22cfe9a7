// Clocks and the conversions between FILETIME, broken-down times and FAT date and time words.
//
// A FILETIME counts 100 ns intervals since 1601-01-01 00:00 UTC in the proleptic Gregorian
// calendar. Dates are converted with the days-from-civil arithmetic (H. Hinnant), which is
// exact over the whole range and needs no time zone tables; only local time asks localtime_r.
#include <time.h>

#include <cstdint>

#include "os/Errors.h"
#include "os/System.h"
#include "os/posix/PosixSupport.h"

namespace sekuvo::os {
namespace {

using posix::kFileTimeTicksPerSecond;
using posix::kUnixEpochSeconds;

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kTicksPerMillisecond = 10000;
// The largest FILETIME Windows converts (its signed 64-bit limit).
constexpr FileTime kMaxFileTime = INT64_MAX;

struct CivilDate {
  int64_t year;
  unsigned month, day;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the year's end, where it shifts no other month.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 years, or 146097 days. Division rounds toward zero, so negative years are first
  // moved down by 399: year -1 lies in era -1, not 0.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April
  // (155 / 5), 61 for May (308 / 5).
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 days separate 0000-03-01 from 1970-01-01. For 1970-01-01 itself the shifted year is
  // 1969, the era 4 and the day of era 135080, and 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// Undoes DaysFromCivil by taking off eras, years and months in turn, again with years that begin
// in March.
CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // The leap days are taken out before dividing by 365, so that an era's last day stays in year
  // 399: 146096 - 100 + 4 - 1 = 145999, just short of 400 * 365.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  return {static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

struct timespec ClockNow(clockid_t clock) {
  struct timespec now {};
  clock_gettime(clock, &now);
  return now;
}

uint16_t U16(int64_t value) { return static_cast<uint16_t>(value); }

}  // namespace

FileTime GetSystemTimeAsFileTime() {
  const struct timespec now = ClockNow(CLOCK_REALTIME);
  return posix::FileTimeFromUnix(now.tv_sec, now.tv_nsec);
}

SystemTime GetSystemTime() {
  SystemTime result;
  FileTimeToSystemTime(GetSystemTimeAsFileTime(), result);
  return result;
}

SystemTime GetLocalTime() {
  const struct timespec now = ClockNow(CLOCK_REALTIME);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  SystemTime result;
  result.year = U16(local.tm_year + 1900);
  result.month = U16(local.tm_mon + 1);
  result.dayOfWeek = U16(local.tm_wday);
  result.day = U16(local.tm_mday);
  result.hour = U16(local.tm_hour);
  result.minute = U16(local.tm_min);
  result.second = U16(local.tm_sec);
  // Taken from the same clock reading as the seconds, so the two cannot disagree across a second
  // boundary.
  result.milliseconds = U16(now.tv_nsec / 1000000);
  return result;
}

bool FileTimeToSystemTime(FileTime time, SystemTime& result) {
  if (time > kMaxFileTime) return posix::Fail(kErrorInvalidParameter);
  const auto ticks = static_cast<int64_t>(time);
  const int64_t seconds = ticks / kFileTimeTicksPerSecond;
  const int64_t days = seconds / kSecondsPerDay - kUnixEpochSeconds / kSecondsPerDay;
  const int64_t secondOfDay = seconds % kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  result.year = U16(date.year);
  result.month = U16(date.month);
  result.day = U16(date.day);
  // 1970-01-01 was a Thursday.
  result.dayOfWeek = U16(((days % 7) + 11) % 7);
  result.hour = U16(secondOfDay / 3600);
  result.minute = U16(secondOfDay / 60 % 60);
  result.second = U16(secondOfDay % 60);
  result.milliseconds = U16(ticks % kFileTimeTicksPerSecond / kTicksPerMillisecond);
  return true;
}

bool SystemTimeToFileTime(const SystemTime& time, FileTime& result) {
  if (!IsValidSystemTime(time)) return posix::Fail(kErrorInvalidParameter);
  const int64_t days = DaysFromCivil(time.year, time.month, time.day);
  const int64_t seconds =
      days * kSecondsPerDay + int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 + time.second;
  const FileTime converted =
      posix::FileTimeFromUnix(seconds, 0) +
      static_cast<FileTime>(time.milliseconds) * static_cast<FileTime>(kTicksPerMillisecond);
  // The result is written only after this check, so a refused time leaves the caller's value
  // alone.
  if (converted > kMaxFileTime) return posix::Fail(kErrorInvalidParameter);
  result = converted;
  return true;
}

// The offset is the one in force at the given instant, so that a summer date converts with
// summer time even when the clock now shows winter time.
bool FileTimeToLocalFileTime(FileTime utc, FileTime& local) {
  if (utc > kMaxFileTime) return posix::Fail(kErrorInvalidParameter);
  const time_t seconds =
      static_cast<time_t>(static_cast<int64_t>(utc) / kFileTimeTicksPerSecond - kUnixEpochSeconds);
  struct tm broken {};
  if (localtime_r(&seconds, &broken) == nullptr) return posix::Fail(kErrorInvalidParameter);
  // tm_gmtoff is in seconds east of UTC, so one hour ahead adds 36,000,000,000 ticks. Shifting the
  // full time, not the truncated seconds, keeps the fraction.
  const int64_t shifted =
      static_cast<int64_t>(utc) + static_cast<int64_t>(broken.tm_gmtoff) * kFileTimeTicksPerSecond;
  // Zones west of UTC can push the first hours of 1601 below zero, which a FILETIME cannot hold.
  if (shifted < 0) return posix::Fail(kErrorInvalidParameter);
  local = static_cast<FileTime>(shifted);
  return true;
}

bool FileTimeToDosDateTime(FileTime time, uint16_t& dosDate, uint16_t& dosTime) {
  SystemTime broken;
  if (!FileTimeToSystemTime(time, broken)) return false;
  // Seven bits hold the years since 1980, so 0 to 127 reaches 2107.
  if (broken.year < 1980 || broken.year > 2107) return posix::Fail(kErrorInvalidParameter);
  dosDate = U16((broken.year - 1980) << 9 | broken.month << 5 | broken.day);
  // Five bits are left for the seconds, so they are stored in steps of two: 13:45:31 becomes 26624
  // + 1440 + 15 = 28079 and reads back as 13:45:30.
  dosTime = U16(broken.hour << 11 | broken.minute << 5 | broken.second / 2);
  return true;
}

// The count wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings still
// gives the time between them if it is shorter than that.
uint32_t GetTickCount() {
  const struct timespec now = ClockNow(CLOCK_MONOTONIC);
  const auto milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec / 1000000);
  return static_cast<uint32_t>(milliseconds);
}

int64_t QueryPerformanceCounter() {
  const struct timespec now = ClockNow(CLOCK_MONOTONIC);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Must match the nanosecond unit of QueryPerformanceCounter, since a difference of counts divided
// by this gives seconds.
int64_t QueryPerformanceFrequency() { return 1000000000; }

}  // namespace sekuvo::os
