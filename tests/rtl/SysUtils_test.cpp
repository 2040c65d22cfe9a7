/*
 * Checks the text helpers of the runtime layer through tables of input and expected output:
 * formatting of arguments and dates, comparison and trimming, and conversion between numbers and
 * text. Rows are run in a loop and the pattern or text is added to the failure message, since the
 * line number alone would not tell which row failed.
 */
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "rtl/Exception.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

// Shared by the valid and the failing formats; in failing rows `expected` is null and is not read.
struct FormatCase {
  const char* pattern;
  std::vector<FormatArg> args;
  const char* expected;
};

std::string FormatWith(const char* pattern, const std::vector<FormatArg>& args) {
  // Format takes an initializer list; the table holds vectors, so expand the few sizes used.
  switch (args.size()) {
    case 0:
      return Format(pattern, {});
    case 1:
      return Format(pattern, {args[0]});
    case 2:
      return Format(pattern, {args[0], args[1]});
    default:
      // Rows may hold at most three arguments; a fourth would be dropped without notice, so add a
      // case before adding such a row.
      return Format(pattern, {args[0], args[1], args[2]});
  }
}

TEST(FormatTest, Specifiers) {
  // The width of a negative number follows its argument type: -1 as int gives eight hex digits,
  // the smallest long long sixteen. Precision sets the least number of digits without the sign (-7
  // becomes "-007") and cuts strings. An explicit index also moves the position for the next plain
  // specifier: in "%1:s %0:s %s" the last one follows index 0 and takes "b".
  const FormatCase cases[] = {
      {"De parameter %s is niet gespecificeerd.",
       {"FileToSecure"},
       "De parameter FileToSecure is niet gespecificeerd."},
      {"%s", {std::string("")}, ""},
      {"%d", {-5}, "-5"},
      {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
      {"%u", {42u}, "42"},
      {"%u", {-1}, "4294967295"},
      {"0x%8.8X", {26}, "0x0000001A"},
      {"%8.8X", {0xDEADBEEFu}, "DEADBEEF"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {std::numeric_limits<long long>::min()}, "8000000000000000"},
      {"%5d|", {42}, "   42|"},
      {"%-5d|", {42}, "42   |"},
      {"%.3d", {7}, "007"},
      {"%.3d", {-7}, "-007"},
      {"%6.3d", {7}, "   007"},
      {"%.2s", {"abc"}, "ab"},
      {"[%-4s]", {"ab"}, "[ab  ]"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"100%%", {}, "100%"},
      {"%s en %d", {"tekst", 3}, "tekst en 3"},
      {"%S/%D", {"x", 1}, "x/1"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatWith(c.pattern, c.args), c.expected) << c.pattern;
  }
}

TEST(FormatTest, MismatchedOrMissingArgumentsRaise) {
  // In order: wrong kinds of argument, too few arguments, an unknown letter, a percent sign with
  // nothing after it, and index 2 where just 0 and 1 exist.
  const FormatCase cases[] = {
      {"%d", {"text"}, nullptr}, {"%s", {1}, nullptr},        {"%s %s", {"one"}, nullptr},
      {"%q", {1}, nullptr},      {"trailing %", {}, nullptr}, {"%2:s", {"a", "b"}, nullptr},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(test::MessageOf<EConvertError>([&] { FormatWith(c.pattern, c.args); }),
              std::string("Format '") + c.pattern + "' invalid or incompatible with argument");
  }
}

TEST(FormatDateTimeTest, Patterns) {
  // The expected month and day names are English, so the locale is fixed before formatting.
  test::ScopedEnv cLocale("LC_ALL", "C");
  // Tuesday 5 March 2024, 07:08:09.012
  const os::SystemTime time{2024, 3, 2, 5, 7, 8, 9, 12};
  // In the time above the third number is the weekday, 2 for Tuesday. A single letter gives no
  // leading zero, a double one pads to two digits, and three or four letters of d or m give the
  // short or full name. Quoted text is copied as it stands, and an unclosed quote runs to the end.
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"ddmmyyyy", "05032024"},
      {"hhnnss", "070809"},
      {"yyyymmdd hhnnss", "20240305 070809"},
      {"dd mmm yyyy hh:nn:ss", "05 Mar 2024 07:08:09"},
      {"hh:nn:ss", "07:08:09"},
      {"d-m-yy h:n:s.zzz", "5-3-24 7:8:9.012"},
      {"z", "12"},
      {"hh:mm", "07:08"},  // m after an hour is the minute
      {"mm/hh", "03/07"},
      {"mmmm", "March"},
      {"ddd dddd", "Tue Tuesday"},
      {"'dd' \"yyyy\" dd", "dd yyyy 05"},
      {"yyyy-mm-dd", "2024-03-05"},
      {"'unclosed", "unclosed"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, time), c.expected) << c.pattern;
}

TEST(TextHelpersTest, CaseOnlyForAsciiLetters) {
  // The two bytes of the accented letter in UTF-8 must come through unchanged, or the text would
  // be damaged.
  EXPECT_EQ(UpperCase("aBc-\xC3\xA9z"), "ABC-\xC3\xA9Z");
  EXPECT_EQ(LowerCase("AbC-\xC3\x89Z"), "abc-\xC3\x89z");
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abd", "ABC"), 0);
  // A text that is the beginning of another sorts before it.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_EQ(CompareText("SekuvoCmd", "SEKUVOCMD"), 0);
  EXPECT_TRUE(SameText("Status", "STATUS"));
  EXPECT_FALSE(SameText("Status", "Statu"));
  EXPECT_TRUE(StartsText("smtp:", "SMTP:a@b"));
  EXPECT_FALSE(StartsText("SMTP:", "SMT"));
}

TEST(TextHelpersTest, TrimDropsBlanksAndControlCharactersOnly) {
  EXPECT_EQ(Trim(" \t value with  inner \r\n"), "value with  inner");
  // Bytes above 0x7F are negative where char is signed; they must not pass for control characters.
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");
  EXPECT_EQ(Trim(" \x01 "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(TextHelpersTest, StrToIntDef) {
  // Not the expected value of a valid row, so a refusal cannot be mistaken for a result.
  constexpr int64_t kFallback = -99;
  // Blanks may lead but not follow, and a sign stands before the hex prefix. Hex digits fill 64
  // bits, so sixteen F's are -1, while a seventeenth digit does not fit; decimals must lie within
  // the signed range.
  const struct {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"12", 12},
      {"  12", 12},
      {"+7", 7},
      {"-7", -7},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", kFallback},
      {"$10000000000000000", kFallback},
      {"", kFallback},
      {" ", kFallback},
      {"12 ", kFallback},
      {"1e3", kFallback},
      {"--1", kFallback},
      {"$-1", kFallback},
      {"$", kFallback},
      {"0x", kFallback},
      {"abc", kFallback},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, kFallback), c.expected) << c.text;
}

TEST(TextHelpersTest, IntToStrAndStringReplaceAll) {
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(StringReplaceAll("a%%b%%", "%%", "%"), "a%b%");
  // The search goes on after the inserted text; looking at it again would find new matches without
  // end.
  EXPECT_EQ(StringReplaceAll("aaa", "a", "aa"), "aaaaaa");
  // An empty search text leaves the input as it is.
  EXPECT_EQ(StringReplaceAll("text", "", "x"), "text");
}

}  // namespace
}  // namespace sekuvo
