/*
 * Exercises the reading of a string table from text with one entry per line, keyed by a number or
 * by a dotted window-text key. Two parameterised suites parse one source each into a fresh table:
 * one looks up the single resulting text, the other compares the exact error message and expects
 * the table to stay empty. The remaining tests cover what one row cannot show: sources that add up
 * in one table, lookups that miss, and the order and line numbers of entries.
 */
#include "formats/StringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace sekuvo::os {
namespace {

struct GoodCase {
  const char* name;
  std::string source;
  uint32_t number;         // looked up when key is empty
  std::string key;         // a window text to look up instead
  std::string identifier;  // expected identifier of the numbered text
  std::string text;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// struct; without it a failure would dump the raw bytes of the row.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.name; }

class StringTableGood : public testing::TestWithParam<GoodCase> {};

TEST_P(StringTableGood, ParsesTheText) {
  const GoodCase& c = GetParam();
  StringTable table;
  std::string error;
  ASSERT_TRUE(table.Parse(c.source, error)) << error;
  // Asserted, not expected, because both branches below index the first entry. The count also
  // shows that comments, blank lines and a byte order mark make no entry of their own.
  ASSERT_EQ(table.Entries().size(), 1u);
  // Rows with a key leave number at 0 and identifier empty as fillers; the else branch compares
  // neither.
  if (c.key.empty()) {
    EXPECT_EQ(table.Find(c.number), c.text);
    EXPECT_EQ(table.Entries()[0].identifier, c.identifier);
  } else {
    EXPECT_EQ(table.FindWindowText(c.key), c.text);
    EXPECT_FALSE(table.Entries()[0].IsNumbered());
  }
}

// Raw literals pass their backslashes to the parser: \x20kenmerk:\x20 must come out with a blank
// at both ends, so trimming may not remove escaped blanks. The byte order mark row splits its
// literal because a C++ hex escape would swallow the digit 3 that follows. The name of a row
// becomes part of the test name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lines, StringTableGood,
    testing::Values(
        GoodCase{"WithIdentifier",
                 "65168 STitle = Beveiligen en verzenden van de ingevulde vragenlijst\n", 65168, "",
                 "STitle", "Beveiligen en verzenden van de ingevulde vragenlijst"},
        GoodCase{"WithoutIdentifier", "65168 = Secure and send", 65168, "", "", "Secure and send"},
        GoodCase{"NoBlanksAroundEquals", "7=x", 7, "", "", "x"},
        GoodCase{"CommentsAndBlankLines", "# texts\n\n   # indented comment\n\t\n1 A = a\n", 1, "",
                 "A", "a"},
        GoodCase{"CrLfLineEnds", "# c\r\n2 B = two\r\n", 2, "", "B", "two"},
        GoodCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "3 C = drie",
                 3, "", "C", "drie"},
        GoodCase{"Escapes", R"(4 D = Er is een probleem opgetreden.\r\n\tC:\\pad)", 4, "", "D",
                 "Er is een probleem opgetreden.\r\n\tC:\\pad"},
        GoodCase{"BlanksAtTheEndsEscaped", R"(5 E = \x20kenmerk:\x20)", 5, "", "E", " kenmerk: "},
        GoodCase{"BlanksTrimmed", "6 F =   tekst met  spaties \t ", 6, "", "F",
                 "tekst met  spaties"},
        GoodCase{"EqualsAndHashInText", "8 G = a = b # geen commentaar", 8, "", "G",
                 "a = b # geen commentaar"},
        GoodCase{"EmptyText", "9 H =", 9, "", "H", ""},
        GoodCase{"Utf8Text", "10 I = Überprüfung ©", 10, "", "I", "Überprüfung ©"},
        GoodCase{"Utf8ByEscapes", R"(11 J = \xC2\xA9)", 11, "", "J", "©"},
        GoodCase{"LargestNumber", "65535 K = k", 65535, "", "K", "k"},
        GoodCase{"WindowText", "TMainForm.SendButton.Caption = &Verzenden", 0,
                 "TMainForm.SendButton.Caption", "", "&Verzenden"},
        GoodCase{"WindowTextWithoutCase", "TMainForm.Caption = Titel", 0, "tmainform.CAPTION", "",
                 "Titel"}),
    [](const testing::TestParamInfo<GoodCase>& param) { return param.param.name; });

struct FaultCase {
  const char* name;
  std::string source;
  std::string error;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// A parameterised fixture is tied to one parameter type, so the faults need a class of their own.
class StringTableFault : public testing::TestWithParam<FaultCase> {};

TEST_P(StringTableFault, IsRefusedWithItsLine) {
  const FaultCase& c = GetParam();
  StringTable table;
  std::string error;
  EXPECT_FALSE(table.Parse(c.source, error));
  EXPECT_EQ(error, c.error);
  EXPECT_TRUE(table.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StringTableFault,
    testing::Values(
        FaultCase{"NoEquals", "1 A = a\n2 B b", "line 2: '=' is missing"},
        FaultCase{"NoKey", " = a", "line 1: a text needs a number or a window-text key before '='"},
        FaultCase{"NumberTooLarge", "65536 A = a", "line 1: the number is greater than 65535"},
        FaultCase{"NumberGluedToIdentifier", "65168STitle = a",
                  "line 1: the number must be followed by a blank, an identifier or '='"},
        FaultCase{"IdentifierStartsWithDigit", "1 2A = a",
                  "line 1: an identifier starts with a letter or '_'"},
        FaultCase{"IdentifierWithBlank", "1 A B = a",
                  "line 1: an identifier holds only letters, digits and '_'"},
        FaultCase{"KeyWithoutDot", "STitle = a",
                  "line 1: a text needs a number, or a window-text key with a '.' such as "
                  "TMainForm.Caption"},
        FaultCase{"KeyWithBadCharacter", "TMainForm.Send-Button = a",
                  "line 1: a window-text key holds only letters, digits, '_' and '.'"},
        FaultCase{"UnknownEscape", R"(1 A = a\qb)", "line 1: unknown escape \\q"},
        FaultCase{"LoneBackslash", "1 A = a\\", "line 1: the text ends in a lone backslash"},
        FaultCase{"ShortHexEscape", R"(1 A = \x4)", "line 1: \\x needs two hexadecimal digits"},
        FaultCase{"NotUtf8", "1 A = caf\xE9", "line 1: the text is not UTF-8"},
        FaultCase{"NotUtf8ByEscape", R"(1 A = \xFF)", "line 1: the text is not UTF-8"},
        FaultCase{"NumberTwice", "1 A = a\n\n1 B = b", "line 3: the number 1 is used twice"},
        FaultCase{"IdentifierTwice", "1 A = a\n2 A = b", "line 2: the identifier A is used twice"},
        FaultCase{"KeyTwiceWithoutCase", "TForm.Caption = a\ntform.caption = b",
                  "line 2: the key tform.caption is used twice"}),
    [](const testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

TEST(StringTable, LaterSourcesAddToTheTableAndMayNotRepeatIt) {
  StringTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("1 A = a\nTForm.Caption = t", error)) << error;
  ASSERT_TRUE(table.Parse("2 B = b", error)) << error;
  EXPECT_EQ(table.Find(1), "a");
  EXPECT_EQ(table.Find(2), "b");

  // The repeats clash with the first source by number, by identifier and by key in another case,
  // in that order.
  for (const char* repeat : {"1 C = c", "3 A = c", "TFORM.CAPTION = c"}) {
    // The valid entry 4 comes first, so the fault is met only after a good line; a parser that
    // stored entries as it went would leave 4 behind.
    EXPECT_FALSE(table.Parse(std::string("4 D = d\n") + repeat, error)) << repeat;
    EXPECT_EQ(table.Entries().size(), 3u) << "a refused source adds nothing: " << repeat;
    EXPECT_FALSE(table.Find(4)) << repeat;
  }
}

TEST(StringTable, MissingTextsAreNotFound) {
  StringTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("1 A = a\nTForm.Caption = t", error)) << error;
  EXPECT_FALSE(table.Find(2));
  EXPECT_FALSE(table.FindWindowText("TForm.Hint"));
  // Number 1 exists, but numbered texts cannot be reached through the window-text lookup.
  EXPECT_FALSE(table.FindWindowText("1"));
}

TEST(StringTable, KeepsTheOrderAndLinesOfItsEntries) {
  StringTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("# head\n30 Z = z\n\nTForm.Caption = t\n10 A = a\n", error)) << error;
  ASSERT_EQ(table.Entries().size(), 3u);
  EXPECT_EQ(table.Entries()[0].number, 30u);
  EXPECT_EQ(table.Entries()[0].line, 2);
  EXPECT_EQ(table.Entries()[1].key, "TForm.Caption");
  EXPECT_EQ(table.Entries()[1].line, 4);
  EXPECT_EQ(table.Entries()[2].number, 10u);
  EXPECT_EQ(table.Entries()[2].line, 5);
}

}  // namespace
}  // namespace sekuvo::os
