#include "task/ProcCmdLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "task/ComdLine.h"
#include "task/SKVParms.h"

namespace sekuvo {
namespace {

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
      {{"opgave met spatie.xml"}, "\"opgave met spatie.xml\""},
      {{"C:\\data\\opgave.xml"}, "\"C:\\data\\opgave.xml\""},
      {{"/"}, "\"/\""},
      {{"-"}, "\"-\""},
      {{""}, "\"\""},
  };
  for (const JoinCase& join : cases) {
    std::vector<std::string> arguments = {"/opt/sekuvo/bin/sekuvo"};
    arguments.insert(arguments.end(), join.arguments.begin(), join.arguments.end());
    const std::string expected =
        "\"/opt/sekuvo/bin/sekuvo\"" + (join.joined.empty() ? "" : " " + join.joined);
    EXPECT_EQ(CommandLineFromArguments(arguments), expected);
  }
}

// What the parser makes of a joined command line is what the arguments meant.
TEST(CommandLineFromArguments, TheParserReadsTheArgumentsBack) {
  TCommandLineParameters parser;
  for (const TCmdParamCfg& row : ParamTable()) parser.KnownNames().Add(row.Name);
  parser.Parse(CommandLineFromArguments({"/home/u/my tools/sekuvo", "/Subject:Mijn opgave",
                                         "/KeyFile:/home/u/office key.xml", "/Quiet",
                                         "/home/u/opgave 2026.xml"}));
  ASSERT_EQ(parser.Count(), 5);
  EXPECT_EQ(parser.Strings(0), "0=/home/u/my tools/sekuvo");
  EXPECT_EQ(parser.Strings(1), "Subject=Mijn opgave");
  EXPECT_EQ(parser.Strings(2), "KeyFile=/home/u/office key.xml");
  EXPECT_EQ(parser.Names(3), "QuietStartup");
  EXPECT_EQ(parser.Strings(4), "4=/home/u/opgave 2026.xml");
  EXPECT_FALSE(parser.IsNamed(4));
}

}  // namespace
}  // namespace sekuvo
