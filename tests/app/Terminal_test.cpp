// A person at a terminal asks the program for its usage and its version: the answer goes to
// standard output, the exit code is 0, and nothing else of a run happens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/support/ProgramRun.h"

namespace sekuvo::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct TerminalCase {
  std::vector<std::string> arguments;
  std::string firstLine;
  std::string line;  // a line the output holds
};

TEST(TerminalOptions, AnswerOnStandardOutputWithExitCodeZero) {
  const std::vector<TerminalCase> cases = {
      {{"--help"},
       "sekuvo V1.0.10.20 parameters:",
       "/XportFileToSend - de naam van het op te slaan versleutelde bestand, NAARZEB.TXT"},
      {{"-h"},
       "sekuvo V1.0.10.20 parameters:",
       "--version - toon de versie van het programma en stop"},
      // The language module is loaded first, so every line is in its language.
      {{"/NaturalLanguage:EN", "--help"},
       "sekuvo V1.0.10.20 parameters:",
       "/FileToSecure - the name of the return file"},
      {{"--help", "/NaturalLanguage:EN"},
       "sekuvo V1.0.10.20 parameters:",
       "--help, -h - show this text and stop"},
      {{"--version"},
       "sekuvo V1.0.10.20",
       "Versie uit het versieblok van het programmabestand " + ProgramPath()},
      {{"/QuietStartup", "--version", "/ResultIniFile:status.ini"}, "sekuvo V1.0.10.20", ""},
  };
  for (const TerminalCase& terminal : cases) {
    SCOPED_TRACE(terminal.arguments[0] + " " + terminal.arguments.back());
    ProgramHome home;
    RunOptions options;
    options.currentDirectory = home.At("");
    const ProgramResult result = home.Run(terminal.arguments, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::vector<std::string> lines = Lines(result.standardOutput);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], terminal.firstLine);
    if (!terminal.line.empty()) {
      EXPECT_THAT(lines, Contains(terminal.line));
    }
    EXPECT_THAT(result.standardOutput, ::testing::Not(HasSubstr("\r")));
    EXPECT_FALSE(home.Exists("status.ini")) << "a result status file was written";
  }
}

// A parameter error does not keep the usage from the person who asked for it.
TEST(TerminalOptions, HelpWithAFaultyParameterNamesTheFault) {
  ProgramHome home;
  const ProgramResult result = home.Run({"--help", "/Bogus"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.standardError, StartsWith("InvalidName:"));
  EXPECT_THAT(result.standardOutput, StartsWith("sekuvo V1.0.10.20 parameters:\n"));
}

}  // namespace
}  // namespace sekuvo::test
