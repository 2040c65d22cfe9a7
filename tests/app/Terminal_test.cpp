// A person at a terminal asks the program for its usage and its version, or makes the
// configuration dialog's choice: the answer goes to standard output, the exit code is 0, and
// nothing else of a run happens.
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
      {{"--version"},
       "sekuvo V1.0.10.20",
       "Ingebouwde sleutel van het ZEB: 5721556BD4FEBF35546790D74FE8E35779E209C0"},
      {{"--version"},
       "sekuvo V1.0.10.20",
       "Dit is de demonstratiesleutel van het project: het ZEB kan niet lezen wat ermee "
       "beveiligd wordt. Een programma voor echte opgaven wordt gebouwd met de sleutel van het "
       "ZEB (SEKUVO_OFFICE_KEY)."},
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

// The configuration dialog's choice made at a terminal: remembered, so that the quiet run that
// follows saves the file instead of failing for want of a mail program.
TEST(TerminalOptions, ConfigureChoosesFileModeWithoutAWindow) {
  ProgramHome home;
  const std::string questionnaire = home.WriteFile("opgave.xml", "<opgave/>\r\n");
  const ProgramResult configured = home.Run({"--configure=file"});
  EXPECT_EQ(configured.exitCode, 0) << configured.standardError;
  EXPECT_EQ(
      configured.standardOutput,
      "De beveiligde vragenlijst wordt voortaan als bestand opgeslagen, om zelf te mailen.\n");
  EXPECT_THAT(home.UserHiveText(), HasSubstr("\"DoManual\"=dword:00000001"));

  const ProgramResult saved = home.Run({"/QuietStartup", "/UnattendedExec",
                                        "/XportFileToSend:" + home.At("uit.txt"), questionnaire});
  EXPECT_EQ(saved.exitCode, 0) << saved.standardError;
  EXPECT_TRUE(home.Exists("uit.txt"));
}

// A choice the program does not know, or a mail program that is not there, is refused with the
// reason, and nothing is remembered.
TEST(TerminalOptions, ConfigureRefusesWhatItCannotChoose) {
  for (const std::string choice : {"--configure=bestand", "--configure=mail=Onbekend"}) {
    SCOPED_TRACE(choice);
    ProgramHome home;
    const ProgramResult result = home.Run({choice});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.standardError,
                ::testing::AnyOf(HasSubstr("Onbekende keuze"), HasSubstr("niet gevonden")));
    EXPECT_THAT(home.UserHiveText(), ::testing::Not(HasSubstr("DoManual")));
  }
}

}  // namespace
}  // namespace sekuvo::test
