#include "task/ProcCmdLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "task/ComdLine.h"
#include "task/SKVParms.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

constexpr const char* kProgram = "/opt/sekuvo/bin/sekuvo";

struct JoinCase {
  std::vector<std::string> arguments;  // after the program path
  std::string joined;                  // after the quoted program path and a blank
};

TEST(CommandLineFromArguments, JoinsTheArgumentsForTheParser) {
  const std::vector<JoinCase> cases = {
      {{}, ""},
      {{"/UnattendedExec", "-QuietStartup"}, "/UnattendedExec -QuietStartup"},
      {{"/Subject:Mijn opgave"}, "/Subject:\"Mijn opgave\""},
      {{"/Subject:tab\there"}, "/Subject:\"tab\there\""},
      {{"/KeyFile:/home/a/key.xml"}, "/KeyFile:/home/a/key.xml"},
      {{"/AddressRecipient:"}, "/AddressRecipient:"},
      {{"/Onbekend"}, "/Onbekend"},
      {{"/home/u/opgave.xml"}, "\"/home/u/opgave.xml\""},
      {{"/home/u/a:b.xml"}, "\"/home/u/a:b.xml\""},
      {{"/a b:c d"}, "\"/a b:c d\""},
      {{"opgave met spatie.xml"}, "\"opgave met spatie.xml\""},
      {{"C:\\data\\opgave.xml"}, "\"C:\\data\\opgave.xml\""},
      {{"/"}, "\"/\""},
      {{"-"}, "\"-\""},
      {{""}, "\"\""},
      // Windows quoting reaches the parser as written.
      {{"\"/IdRespondent:K123\"", "a.xml"}, "\"/IdRespondent:K123\" \"a.xml\""},
      {{"/Subject:\"Mijn opgave\""}, "/Subject:\"Mijn opgave\""},
      // A refused argument ends the command line; a stray quote is made an unbalanced one.
      {{"/Subject:\"abc", "/QuietStartup", "a.xml"}, "/Subject:\"abc"},
      {{"/Subject:a\"b\"", "a.xml"}, "/Subject:a\"b\" \""},
  };
  for (const JoinCase& join : cases) {
    std::vector<std::string> arguments = {kProgram};
    arguments.insert(arguments.end(), join.arguments.begin(), join.arguments.end());
    const std::string expected =
        "\"" + std::string(kProgram) + "\"" + (join.joined.empty() ? "" : " " + join.joined);
    EXPECT_EQ(CommandLineFromArguments(arguments), expected);
  }
  // A double quote in the program's path could not be read back; the path is only item 0.
  EXPECT_EQ(CommandLineFromArguments({"/home/a\"b/sekuvo", "/Quiet"}),
            "\"/home/ab/sekuvo\" /Quiet");
}

// Each case: the arguments after the program path, and what the program's parser reads from
// their joined command line: the items after the program path, or the error's kind.
struct ArgumentCase {
  std::vector<std::string> arguments;
  std::vector<std::string> items;
  std::string error;  // the message's start; empty when the parse succeeds
};

std::vector<std::string> ItemsAfterTheProgram(const TCommandLineParameters& parser) {
  std::vector<std::string> items;
  for (int i = 1; i < parser.Count(); ++i) items.push_back(parser.Strings(i));
  return items;
}

TEST(CommandLineFromArguments, WhatTheParserReadsFromTheArguments) {
  test::ScratchDir dir;
  const std::string existing = dir.WriteFile("opgave.xml", "<opgave/>");
  const std::vector<ArgumentCase> cases = {
      {{"/Subject:Mijn opgave", "/KeyFile:/home/u/office key.xml", "/Quiet",
        "/home/u/opgave 2026.xml"},
       {"Subject=Mijn opgave", "KeyFile=/home/u/office key.xml",
        "QuietStartup=", "4=/home/u/opgave 2026.xml"},
       ""},
      {{"/Subject:\"Mijn opgave\"", "a.xml"}, {"Subject=Mijn opgave", "2=a.xml"}, ""},
      {{"/Subject:\"\"", "a.xml"}, {"Subject=", "2=a.xml"}, ""},
      {{"\"Subject\":abc"}, {"Subject=abc"}, ""},
      {{"/KeyFile:\"/home/u/office key.xml\""}, {"KeyFile=/home/u/office key.xml"}, ""},
      // Quotes around the whole pair: a parameter without a name, as the parser reads it.
      {{"\"/IdRespondent:K123\"", "a.xml"}, {"1=/IdRespondent:K123", "2=a.xml"}, ""},
      {{"\"/Subject:abc\""}, {"1=/Subject:abc"}, ""},
      {{"\"opgave met spatie.xml\""}, {"1=opgave met spatie.xml"}, ""},
      // What the parser refuses is reported as its refusal, whatever follows.
      {{"/Subject:\"abc", "/QuietStartup", "a.xml"}, {}, "UnbalancedDblQuotes: "},
      {{"/Subject:\"abc"}, {}, "UnbalancedDblQuotes: "},
      {{"\"/Subject:abc", "a.xml"}, {}, "UnbalancedDblQuotes: "},
      {{"/Subject:\"a\"b", "a.xml"}, {}, "Error: "},
      {{"\"a\"b"}, {}, "Error: "},
      {{"\":abc\"x", "a.xml"}, {}, "Error: "},
      // Quotes the parser would keep in a value, or blanks outside the quotes.
      {{"/Subject:a\"b\"", "a.xml"}, {}, "UnbalancedDblQuotes: "},
      {{"/Subject:a\" b\"", "a.xml"}, {}, "UnbalancedDblQuotes: "},
      {{"\"a\" \"b\""}, {}, "UnbalancedDblQuotes: "},
      {{"my\"file\".xml"}, {}, "UnbalancedDblQuotes: "},
      // An absolute path of an existing file without a colon is the file, not a name; so is a
      // missing one directly under the root whose name has a dot, which no name has.
      {{existing}, {"1=" + existing}, ""},
      {{"/Quiet"}, {"QuietStartup="}, ""},
      {{"/opgave.xml"}, {"1=/opgave.xml"}, ""},
      {{"/opgave"}, {}, "InvalidName: "},
  };
  for (const ArgumentCase& argumentCase : cases) {
    std::vector<std::string> arguments = {kProgram};
    arguments.insert(arguments.end(), argumentCase.arguments.begin(), argumentCase.arguments.end());
    const std::string commandLine = CommandLineFromArguments(arguments);
    SCOPED_TRACE(commandLine);
    TCommandLineParameters parser;
    for (const TCmdParamCfg& row : ParamTable()) parser.KnownNames().Add(row.Name);
    const std::optional<std::string> error =
        test::MessageOf<ECommandLineParameters>([&] { parser.Parse(commandLine); });
    if (argumentCase.error.empty()) {
      EXPECT_EQ(error, std::nullopt);
      EXPECT_EQ(ItemsAfterTheProgram(parser), argumentCase.items);
      EXPECT_EQ(parser.Strings(0), "0=" + std::string(kProgram));
    } else {
      EXPECT_THAT(error, ::testing::Optional(::testing::StartsWith(argumentCase.error)));
    }
  }
}

}  // namespace
}  // namespace sekuvo
