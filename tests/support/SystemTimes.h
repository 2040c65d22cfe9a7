// A broken-down time from its parts, for tests that need fixed dates and times. A pure function;
// any thread.
#pragma once

#include <cstdint>
#include <ostream>

#include "os/System.h"

namespace sekuvo::os {

// "2004-1-2 (5) 3:4:5.0" in test failures: date, day of the week, time.
inline void PrintTo(const SystemTime& time, std::ostream* out) {
  *out << time.year << "-" << time.month << "-" << time.day << " (" << time.dayOfWeek << ") "
       << time.hour << ":" << time.minute << ":" << time.second << "." << time.milliseconds;
}

}  // namespace sekuvo::os

namespace sekuvo::test {

inline os::SystemTime MakeSystemTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                                     uint16_t minute = 0, uint16_t second = 0,
                                     uint16_t milliseconds = 0) {
  os::SystemTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.milliseconds = milliseconds;
  return time;
}

}  // namespace sekuvo::test
