/*
 * Checks the conversions between FileTime, a count of 100-nanosecond ticks since the start of
 * 1601, and the other forms of time: the broken-down SystemTime, the packed DOS date and time
 * words, and local time. Tables of known values drive the first two, with the ends of each range
 * and the values just past them. The DOS and local-time tests build their input with
 * SystemTimeToFileTime, so a fault there shows up in them as well.
 */
#include <gtest/gtest.h>
#include <time.h>

#include "os/Errors.h"
#include "os/System.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SystemTimes.h"

namespace sekuvo::os {
namespace {

// One tick is 100 ns, so 10000 ticks make a millisecond, the divisor used for rounding below.
constexpr FileTime kTicksPerSecond = 10000000;

using test::MakeSystemTime;

struct FileTimeCase {
  FileTime fileTime;
  SystemTime broken;
  // Counted from Sunday as 0: 1 January 1601 was a Monday, so 1.
  uint16_t dayOfWeek;
};

void PrintTo(const FileTimeCase& c, std::ostream* out) { *out << "FILETIME " << c.fileTime; }

// Known values: the FILETIME epoch, the Unix epoch (11644473600 s after it, as Windows
// documents for converting time_t), a leap day and the last FILETIME Windows converts.
class FileTimeKnownValueTest : public ::testing::TestWithParam<FileTimeCase> {};

TEST_P(FileTimeKnownValueTest, ConvertsBothWays) {
  const FileTimeCase& c = GetParam();
  SystemTime broken;
  ASSERT_TRUE(FileTimeToSystemTime(c.fileTime, broken));
  SystemTime expected = c.broken;
  expected.dayOfWeek = c.dayOfWeek;
  EXPECT_EQ(broken, expected);
  // Starts at a value other than 0, so that the epoch row passes only if the conversion really
  // writes its result.
  FileTime back = 1;
  ASSERT_TRUE(SystemTimeToFileTime(c.broken, back));
  // Below a millisecond is not kept by the broken-down form.
  EXPECT_EQ(back, c.fileTime - c.fileTime % 10000);
}

// In the leap-day row the extra 1234567 ticks are 123.4567 ms: the broken-down form holds 123 ms,
// and the way back loses the last 4567 ticks.
INSTANTIATE_TEST_SUITE_P(
    Table, FileTimeKnownValueTest,
    ::testing::Values(FileTimeCase{0, MakeSystemTime(1601, 1, 1), 1},
                      FileTimeCase{116444736000000000, MakeSystemTime(1970, 1, 1), 4},
                      FileTimeCase{116444736000000000 + 951782400 * kTicksPerSecond + 1234567,
                                   MakeSystemTime(2000, 2, 29, 0, 0, 0, 123), 2},
                      FileTimeCase{116444736000000000 + 4102444799 * kTicksPerSecond,
                                   MakeSystemTime(2099, 12, 31, 23, 59, 59), 4},
                      FileTimeCase{0x7FFFFFFFFFFFFFFF, MakeSystemTime(30828, 9, 14, 2, 48, 5, 477),
                                   4}));

TEST(FileTimeToSystemTimeTest, RefusesTimesBeyondTheSignedRange) {
  SystemTime broken;
  // One tick more than the last row of the table above, the largest signed 64-bit value.
  EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000, broken));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(SystemTimeToFileTimeTest, RefusesImpossibleDates) {
  // Each entry breaks one rule: a date before 1601, a day or month that does not exist, or a time
  // field one past its greatest value.
  const SystemTime invalid[] = {
      MakeSystemTime(1600, 12, 31), MakeSystemTime(2023, 2, 29), MakeSystemTime(2024, 13, 1),
      MakeSystemTime(2024, 4, 31), MakeSystemTime(2024, 1, 0), MakeSystemTime(2024, 1, 1, 24),
      MakeSystemTime(2024, 1, 1, 0, 60), MakeSystemTime(2024, 1, 1, 0, 0, 60),
      MakeSystemTime(2024, 1, 1, 0, 0, 0, 1000),
      // One millisecond past the last convertible FILETIME.
      MakeSystemTime(30828, 9, 14, 2, 48, 5, 478)};
  for (const SystemTime& time : invalid) {
    FileTime result = 0;
    EXPECT_FALSE(SystemTimeToFileTime(time, result))
        << time.year << "-" << time.month << "-" << time.day;
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
}

struct DosCase {
  SystemTime time;
  bool valid;
  // Read only when valid is true. For 2024-02-29 13:45:31 the date is 44 << 9 | 2 << 5 | 29 =
  // 0x585D and the time 13 << 11 | 45 << 5 | 15 = 0x6DAF.
  uint16_t date, dosTime;
};

void PrintTo(const DosCase& c, std::ostream* out) {
  *out << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour << ":"
       << c.time.minute << ":" << c.time.second << "." << c.time.milliseconds;
}

class DosDateTimeTest : public ::testing::TestWithParam<DosCase> {};

TEST_P(DosDateTimeTest, PacksTwoSecondWordsInsideTheFatRange) {
  const DosCase& c = GetParam();
  FileTime fileTime = 0;
  // This must succeed for the refused rows too: 1979 and 2108 are valid as FileTime and fall
  // outside only the DOS range, whose seven-bit year runs from 1980 to 2107.
  ASSERT_TRUE(SystemTimeToFileTime(c.time, fileTime));
  uint16_t date = 0, dosTime = 0;
  ASSERT_EQ(FileTimeToDosDateTime(fileTime, date, dosTime), c.valid);
  if (c.valid) {
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(dosTime, c.dosTime);
  } else {
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
}

// Words: date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 | minute << 5 | s / 2.
INSTANTIATE_TEST_SUITE_P(
    Table, DosDateTimeTest,
    ::testing::Values(DosCase{MakeSystemTime(1980, 1, 1), true, 0x0021, 0x0000},
                      DosCase{MakeSystemTime(1979, 12, 31, 23, 59, 59), false, 0, 0},
                      DosCase{MakeSystemTime(2107, 12, 31, 23, 59, 58), true, 0xFF9F, 0xBF7D},
                      // An odd second falls to the even one below.
                      DosCase{MakeSystemTime(2107, 12, 31, 23, 59, 59, 999), true, 0xFF9F, 0xBF7D},
                      DosCase{MakeSystemTime(2108, 1, 1), false, 0, 0},
                      DosCase{MakeSystemTime(2024, 2, 29, 13, 45, 31), true, 0x585D, 0x6DAF}));

TEST(FileTimeToLocalFileTimeTest, AddsTheOffsetInForceAtThatTime) {
  FileTime winter = 0, summer = 0, localWinter = 0, localSummer = 0;
  ASSERT_TRUE(SystemTimeToFileTime(MakeSystemTime(2024, 1, 15, 12), winter));
  ASSERT_TRUE(SystemTimeToFileTime(MakeSystemTime(2024, 7, 15, 12), summer));
  {
    // Amsterdam: UTC+1 in winter, UTC+2 in summer.
    test::ScopedEnv zone("TZ", "Europe/Amsterdam");
    // The C library keeps the zone it read earlier, so a changed TZ needs this call to take effect
    // reliably.
    tzset();
    EXPECT_TRUE(FileTimeToLocalFileTime(winter, localWinter));
    EXPECT_TRUE(FileTimeToLocalFileTime(summer, localSummer));
  }
  // The scoped TZ value ends with the block, and the zone is read again so that later tests do not
  // run on Amsterdam time.
  tzset();
  EXPECT_EQ(localWinter - winter, 3600 * kTicksPerSecond);
  EXPECT_EQ(localSummer - summer, 7200 * kTicksPerSecond);
}

TEST(ClockTest, SystemTimeAgreesWithTheFileTimeClock) {
  const FileTime before = GetSystemTimeAsFileTime();
  const SystemTime now = GetSystemTime();
  const FileTime after = GetSystemTimeAsFileTime();
  FileTime converted = 0;
  ASSERT_TRUE(SystemTimeToFileTime(now, converted));
  // The broken-down time drops what is below a millisecond, so it can convert to a little less
  // than the earlier reading. Rounding that reading down to a whole millisecond allows for this.
  EXPECT_GE(converted, before - before % 10000);
  EXPECT_LE(converted, after);
}

}  // namespace
}  // namespace sekuvo::os
