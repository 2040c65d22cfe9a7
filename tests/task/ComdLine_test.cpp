/*
 * Drives TCommandLineParameters with whole command lines and checks the items it makes of them,
 * the errors it raises, the completion of names and the defaults. Two tables of cases feed
 * ParseTest and ParseErrorTest, which register the same five names, parse one line and compare the
 * result through Items. A failed parse is checked both in the exception and in the parser, because
 * the parser keeps its error and the items read before it. The single tests at the end cover the
 * limit on named flags, a second parse and how values fall back to defaults.
 */
#include "task/ComdLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sekuvo {
namespace {

using ::testing::ElementsAreArray;

// Strings gives an item as name=value. An item without a name has its position for a name, counted
// over all items with the program path as 0.
std::vector<std::string> Items(const TCommandLineParameters& params) {
  std::vector<std::string> items;
  for (int i = 0; i < params.Count(); ++i) items.push_back(params.Strings(i));
  return items;
}

// The names a caller registers, in this order; "UnattendedExec" and "UseMapi" share a prefix.
void RegisterNames(TCommandLineParameters& params) {
  // The order counts: a shortened name goes to the first registered name that starts with it, so
  // /U gives UnattendedExec and not UseMapi, and a default set by index belongs to the name at
  // that place, so index 3 is KeyFile.
  for (const char* name : {"UnattendedExec", "Subject", "LogFile", "KeyFile", "UseMapi"}) {
    params.KnownNames().Add(name);
  }
}

struct ParseCase {
  const char* name;
  std::string commandLine;
  std::vector<std::string> items;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ParseCase;
// without it a failure would print the case as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Items) {
  const ParseCase& c = GetParam();
  TCommandLineParameters params;
  RegisterNames(params);
  params.Parse(c.commandLine);
  EXPECT_EQ(params.ErrorKind(), TCommandLineError::NoError);
  EXPECT_EQ(params.CommandLine(), c.commandLine);
  EXPECT_THAT(Items(params), ElementsAreArray(c.items));
}

struct ParseErrorCase {
  const char* name;
  std::string commandLine;
  std::vector<std::string> items;  // parsed before the error and kept
  TCommandLineError kind;
  std::string message;
  std::string parameter;  // the whole parameter up to the error
};

void PrintTo(const ParseErrorCase& c, std::ostream* out) { *out << c.name; }

class ParseErrorTest : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ParseErrorTest, KindMessageAndKeptItems) {
  const ParseErrorCase& c = GetParam();
  TCommandLineParameters params;
  RegisterNames(params);
  try {
    params.Parse(c.commandLine);
    // FAIL returns from the test at once, so the checks after the catch run only when Parse has
    // thrown.
    FAIL() << "no error raised";
  } catch (const ECommandLineParameters& e) {
    EXPECT_EQ(e.ErrorKind(), c.kind);
    EXPECT_EQ(e.Message(), c.message);
  }
  // The parser can still be asked after it has thrown. The exception's message is the kind's name,
  // a colon, a blank and the excerpt from ErrorContext, which often starts with a blank of its
  // own; that is why many expected messages have two blanks.
  EXPECT_EQ(params.ErrorKind(), c.kind);
  EXPECT_EQ(CommandLineErrorName(c.kind) + ": " + params.ErrorContext(), c.message);
  EXPECT_EQ(params.ErrorParameter(), c.parameter);
  EXPECT_THAT(Items(params), ElementsAreArray(c.items));
}

// Quotes around a whole pair make it one unnamed value, while quotes around just the name or just
// the value are dropped. The first colon ends the name and later ones belong to the value. In the
// last row vragen.txt is item 2, not 1, because UseMapi already holds position 1.
const ParseCase kParseCases[] = {
    {"Empty", "", {}},
    {"ProgramPathOnly", "prog.exe", {"0=prog.exe"}},
    {"BareSwitch", "prog.exe /UnattendedExec", {"0=prog.exe", "UnattendedExec="}},
    {"AbbreviatedName", "prog.exe /unatt", {"0=prog.exe", "UnattendedExec="}},
    {"SharedPrefixGoesToFirstRegistered", "prog.exe /U", {"0=prog.exe", "UnattendedExec="}},
    {"MinusForSlash", "prog.exe -Subject:abc", {"0=prog.exe", "Subject=abc"}},
    {"QuotedValue", "prog.exe /Subject:\"Mijn opgave\"", {"0=prog.exe", "Subject=Mijn opgave"}},
    {"QuotedWholePairIsUnnamed", "prog.exe \"/LogFile:x\"", {"0=prog.exe", "1=/LogFile:x"}},
    {"QuotedNameBeforeColon", "prog.exe \"Subject\":abc", {"0=prog.exe", "Subject=abc"}},
    {"QuotedNameAfterSlash", "prog.exe /\"Sub\":abc", {"0=prog.exe", "Subject=abc"}},
    {"ColonInsideValue",
     "prog.exe /KeyFile:C:\\keys\\a.xml",
     {"0=prog.exe", "KeyFile=C:\\keys\\a.xml"}},
    {"SlashAfterColonStartsValue",
     "prog.exe /KeyFile:/home/a/key.xml /LogFile:-",
     {"0=prog.exe", "KeyFile=/home/a/key.xml", "LogFile=-"}},
    {"EmptyValue", "prog.exe /Subject:", {"0=prog.exe", "Subject="}},
    {"SameNameTwice", "prog.exe /Subject:a /subject:b", {"0=prog.exe", "Subject=a", "Subject=b"}},
    {"QuotedProgramPathAndUnnamedValues",
     "\"/usr/bin/sekuvo\" vragen.txt \"met blank.txt\"",
     {"0=/usr/bin/sekuvo", "1=vragen.txt", "2=met blank.txt"}},
    {"TabsAndRepeatedBlanks",
     "prog.exe\t \t/UseMapi   vragen.txt  ",
     {"0=prog.exe", "UseMapi=", "2=vragen.txt"}},
};

// The case's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLines, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The excerpt is the last 31 characters read up to the error, cut to start at its first blank, or
// at a tab when it has no blank. After /Subject:0123456789abcdefghij /Foo those 31 start inside
// Subject, and the cut leaves " /Foo". A blank that is the excerpt's last character does not cut
// it, so 35 letters and a blank give 30 letters and that blank.
const ParseErrorCase kParseErrorCases[] = {
    {"InvalidNameAtEnd",
     "prog.exe /Foo:1",
     {"0=prog.exe"},
     TCommandLineError::InvalidName,
     "InvalidName:  /Foo:1",
     "/Foo:1"},
    {"InvalidNameKeepsEarlierItems",
     "p /Subject:1 /Foo /LogFile:x",
     {"0=p", "Subject=1"},
     TCommandLineError::InvalidName,
     "InvalidName:  /Subject:1 /Foo",
     "/Foo"},
    {"NameLongerThanKnownName",
     "prog.exe /UseMapiNow",
     {"0=prog.exe"},
     TCommandLineError::InvalidName,
     "InvalidName:  /UseMapiNow",
     "/UseMapiNow"},
    {"ExcerptIsLast31Characters",
     "prog.exe /Subject:0123456789abcdefghij /Foo",
     {"0=prog.exe", "Subject=0123456789abcdefghij"},
     TCommandLineError::InvalidName,
     "InvalidName:  /Foo",
     "/Foo"},
    {"ExcerptCutAtTabWithoutBlank",
     "prog.exe\t/Foo",
     {"0=prog.exe"},
     TCommandLineError::InvalidName,
     "InvalidName: \t/Foo",
     "/Foo"},
    {"QuotedAndUnquotedInOneParameter",
     "prog.exe /Subject:\"a\"b",
     {"0=prog.exe"},
     TCommandLineError::Error,
     "Error:  /Subject:\"a\"b",
     "/Subject:\"a\"b"},
    {"UnclosedQuotedValue",
     "prog.exe /Subject:\"abc",
     {"0=prog.exe"},
     TCommandLineError::UnbalancedDblQuotes,
     "UnbalancedDblQuotes:  /Subject:\"abc",
     "/Subject:\"abc"},
    {"UnclosedQuotedName",
     "/\"Subject",
     {},
     TCommandLineError::UnbalancedDblQuotes,
     "UnbalancedDblQuotes: /\"Subject",
     "/\"Subject"},
    {"ExcerptEndingInItsOnlyBlankIsNotCut",
     "prog.exe \"" + std::string(35, 'a') + " ",
     {"0=prog.exe"},
     TCommandLineError::UnbalancedDblQuotes,
     "UnbalancedDblQuotes: " + std::string(30, 'a') + " ",
     "\"" + std::string(35, 'a') + " "},
    {"LongParameterIsWholeBesideTheShortExcerpt",
     "prog.exe /home/respondent/opgaven/2026/kwartaal-4/a\"b.xml",
     {"0=prog.exe"},
     TCommandLineError::InvalidName,
     "InvalidName: opgaven/2026/kwartaal-4/a\"b.xml",
     "/home/respondent/opgaven/2026/kwartaal-4/a\"b.xml"},
    {"ColonWithoutName",
     "prog.exe :abc",
     {"0=prog.exe"},
     TCommandLineError::MissingName,
     "MissingName:  :",
     ":"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, ParseErrorTest, ::testing::ValuesIn(kParseErrorCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CommandLineParameters, WithoutKnownNamesEveryNameIsTakenAsWritten) {
  TCommandLineParameters params;
  // With no names registered nothing is refused or completed; the leading slash or minus is still
  // taken off.
  params.Parse("prog.exe /Anything:1 -x");
  EXPECT_THAT(Items(params), ElementsAreArray({"0=prog.exe", "Anything=1", "x="}));
}

TEST(CommandLineParameters, ResolveNameMatchesPrefixesWithoutCase) {
  TCommandLineParameters params;
  params.KnownNames().Add("Use");
  params.KnownNames().Add("UseMapi");
  // Only UseMapi is long enough to start with "usem", but both names start with "US", and there
  // the one added first wins. A text longer than the name it begins with matches nothing.
  EXPECT_EQ(params.ResolveName("usem"), "UseMapi");
  EXPECT_EQ(params.ResolveName("US"), "Use");
  EXPECT_EQ(params.ResolveName("UseMapiX"), "");
  EXPECT_EQ(params.ResolveName("Other"), "");
}

TEST(CommandLineParameters, NamedFlagsForTheFirstFortyPositions) {
  TCommandLineParameters params;
  RegisterNames(params);
  std::string commandLine = "prog.exe";
  // Items 1 to 44 are all named, yet the flags cover positions 0 to 39 only: IsNamed is false at
  // 40 and 44, while Strings(44) still gives the item with its name.
  for (int i = 0; i < 44; ++i) commandLine += " /UseMapi";
  params.Parse(commandLine);
  ASSERT_EQ(params.Count(), 45);
  EXPECT_FALSE(params.IsNamed(0));
  EXPECT_TRUE(params.IsNamed(1));
  EXPECT_TRUE(params.IsNamed(39));
  EXPECT_FALSE(params.IsNamed(40));
  EXPECT_FALSE(params.IsNamed(44));
  EXPECT_FALSE(params.IsNamed(-1));
  EXPECT_EQ(params.Strings(44), "UseMapi=");
}

TEST(CommandLineParameters, SecondParseForgetsTheFirst) {
  TCommandLineParameters params;
  RegisterNames(params);
  params.Parse("prog.exe /UseMapi");
  params.Parse("prog.exe vragen.txt");
  EXPECT_THAT(Items(params), ElementsAreArray({"0=prog.exe", "1=vragen.txt"}));
  // Position 1 was a named item in the first parse, so this fails if the flags outlive it.
  EXPECT_FALSE(params.IsNamed(1));
  EXPECT_FALSE(params.IsSpecified("UseMapi"));
}

TEST(CommandLineParameters, ValuesFallBackToDefaults) {
  TCommandLineParameters params;
  RegisterNames(params);
  params.SetDefault("subject", "standaard");
  params.SetDefault("UseMapi", "1");
  // The items are 0 the program, 1 UnattendedExec, 2 Subject, 3 UseMapi, 4 and 5 LogFile. An empty
  // value falls back to the default, a given one such as 0 does not.
  params.Parse("prog.exe /UnattendedExec /Subject /UseMapi:0 /LogFile:a /LogFile:b");

  EXPECT_TRUE(params.IsSpecified("unattendedexec"));
  EXPECT_EQ(params.GetValue("UnattendedExec"), "");
  EXPECT_EQ(params.GetValue("Subject"), "standaard");
  EXPECT_EQ(params.GetValue("UseMapi"), "0");
  EXPECT_EQ(params.GetValue("LogFile"), "a");
  EXPECT_FALSE(params.IsSpecified("KeyFile"));
  EXPECT_EQ(params.GetValue("KeyFile"), "");
  EXPECT_EQ(params.GetValueAt(0), "prog.exe");
  EXPECT_EQ(params.GetValueAt(2), "standaard");
  // Item 5 was written as /LogFile:b, but a named item's value is looked up by its name, and the
  // first LogFile, with a, answers.
  EXPECT_EQ(params.GetValueAt(5), "a");
}

TEST(CommandLineParameters, DefaultsGrowToTheIndexSet) {
  TCommandLineParameters params;
  RegisterNames(params);
  // Setting index 3 in an empty list fills 0 to 2 with empty texts, hence a count of 4. Reading
  // outside the list or for an unknown name gives an empty text; only setting a default for an
  // unknown name throws.
  params.SetDefaultAt(3, "key.xml");
  ASSERT_EQ(params.Defaults().Count(), 4);
  EXPECT_EQ(params.GetDefaultAt(0), "");
  EXPECT_EQ(params.GetDefault("KeyFile"), "key.xml");
  EXPECT_EQ(params.GetDefaultAt(4), "");
  EXPECT_EQ(params.GetDefaultAt(-1), "");
  EXPECT_EQ(params.GetDefault("Unknown"), "");
  EXPECT_THROW(params.SetDefault("Unknown", "x"), EListError);
}

}  // namespace
}  // namespace sekuvo
