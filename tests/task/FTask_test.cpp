/*
 * Runs the whole program through RunProgram in a home made for the test and checks what a user or
 * a calling program would notice: the exit code, the status file, the message boxes and the
 * windows shown. The scripted application behind TaskTestHome stands in for the screen: a test
 * first sets its answers, then runs, then reads what it recorded. Where the tests read the status
 * file, exit code 0 goes with Canceled=0 and 1 with Canceled=1.
 */
#include "task/FTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/LogLines.h"
#include "tests/task/support/TaskTestHome.h"

namespace sekuvo {
namespace {

using test::TaskTestHome;
using ::testing::HasSubstr;

const std::string kTitle = "Beveiligen en verzenden van de ingevulde vragenlijst";

// Paths are passed in quotes because an unquoted one starting with a slash would be read as a
// parameter's name.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// gtest makes a new fixture for each test, so files, preferences and recorded boxes do not carry
// over. The questionnaire exists before a run; the status file is only named here, and Run passes
// its path to the program.
class ProgramEntry : public ::testing::Test {
 protected:
  ProgramEntry() {
    questionnaire_ = home_.WriteFile("data/opgave.xml", "<opgave/>");
    statusFile_ = home_.At("data/status.ini");
  }

  int Run(const std::string& arguments) {
    const int exitCode =
        RunProgram(home_.CommandLine("/ResultIniFile:" + Quoted(statusFile_) + " " + arguments),
                   home_.ProgramFile());
    return exitCode;
  }

  // To be called before Run. The tests that use it register no mail program, and the quiet run
  // among them succeeds by writing a file.
  void ChooseFileMode() {
    home_.WritePreferences("\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n");
  }

  std::string Status() { return home_.ReadFile("data/status.ini"); }
  std::vector<ScriptedApplication::Box> Boxes() { return home_.App().Boxes(); }

  TaskTestHome home_;
  std::string questionnaire_;
  std::string statusFile_;
};

TEST_F(ProgramEntry, ConfigurationOnlyComesBeforeEverythingElse) {
  home_.RegisterMailProgram(home_.WriteFile("lib/REC.DLL", "library"));
  home_.App().AnswerConfigDialog(TConfigDialogData{});

  // Help, a quiet start and a questionnaire are all asked for as well, and none of them may take
  // effect: no box and no main window, just the one dialog.
  EXPECT_EQ(Run("/ExecConfigOnly /Help /QuietStartup " + Quoted(questionnaire_)), 0);

  EXPECT_EQ(home_.App().ConfigDialogs().size(), 1u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(home_.App().MainWindowShowings(), 0);
  EXPECT_THAT(Status(), HasSubstr("Canceled=0\r\n"));
  // Nothing was sent, so the receipt is empty, while the date is still written as eight digits.
  EXPECT_THAT(Status(), HasSubstr("Receiptstring=\r\n"));
  EXPECT_THAT(Status(), ::testing::ContainsRegex("SendDate=[0-9]{8}\r\n"));
}

TEST_F(ProgramEntry, ConfigurationOnlyWithoutMailProgramsOffersSavingAsAFile) {
  home_.App().AnswerConfigDialog(std::nullopt);
  EXPECT_EQ(Run("/ExecConfigOnly"), 1);
  ASSERT_EQ(home_.App().ConfigDialogs().size(), 1u);
  // With no mail program registered the dialog has to open with mail switched off.
  EXPECT_FALSE(home_.App().ConfigDialogs()[0].useMapi);
  EXPECT_THAT(Status(), HasSubstr("Canceled=1\r\n"));
}

TEST_F(ProgramEntry, ConfigurationOnlyCancelled) {
  home_.RegisterMailProgram(home_.WriteFile("lib/REC.DLL", "library"));
  home_.App().AnswerConfigDialog(std::nullopt);
  EXPECT_EQ(Run("/ExecConfigOnly"), 1);
  EXPECT_EQ(home_.App().ConfigDialogs().size(), 1u);
  EXPECT_THAT(Status(), HasSubstr("Canceled=1\r\n"));
}

TEST_F(ProgramEntry, HelpShowsTheUsageAndEnds) {
  // Help comes before the quiet start, so the questionnaire is not handled and the run counts as
  // cancelled.
  EXPECT_EQ(Run("/? /QuietStartup " + Quoted(questionnaire_)), 1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, TTaskParameters::UsageText());
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].flags, MB_SETFOREGROUND | MB_ICONINFORMATION);
  EXPECT_EQ(home_.App().MainWindowShowings(), 0);
  EXPECT_THAT(Status(), HasSubstr("Canceled=1\r\n"));
}

TEST_F(ProgramEntry, TheClipboardIsKeptOnceTheRunHasEnded) {
  home_.App().AnswerConfigDialog(std::nullopt);
  Run("/ExecConfigOnly");
  EXPECT_EQ(home_.App().ClipboardKeepRequests(), 1);
}

TEST_F(ProgramEntry, AParameterErrorEndsTheRunWithOneErrorBox) {
  EXPECT_EQ(Run("/Onbekend"), 1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box has a Dutch text of its own for the user; the parser's wording goes to the log, which
  // the next test checks.
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith("De opdrachtregel bevat een parameter die "
                                                   "niet te lezen is: /Onbekend\r\n"));
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].flags, 4112u);
  EXPECT_EQ(home_.App().MainWindowShowings(), 0);
  EXPECT_THAT(Status(), HasSubstr("Canceled=1\r\n"));
}

// A log named before the fault gets the parser's own message, with its excerpt, once.
TEST_F(ProgramEntry, AParameterErrorIsLoggedWithTheParsersText) {
  const std::string log = home_.At("data/sekuvo.log");
  // The log is named before the unknown parameter because the parser keeps just the items it read
  // before the error.
  EXPECT_EQ(Run("/LogFile:" + Quoted(log) + " /Onbekend"), 1);
  std::vector<std::string> errors;
  for (const std::string& message : test::LogMessages(home_.ReadFile("data/sekuvo.log"))) {
    // rfind with position 0 can match only at the start, so this picks the messages that begin
    // with "Error: ". ElementsAre then also fails if the error was logged twice.
    if (message.rfind("Error: ", 0) == 0) errors.push_back(message);
  }
  EXPECT_THAT(errors, ::testing::ElementsAre("Error: InvalidName:  /Onbekend"));
}

TEST_F(ProgramEntry, WithoutFlagsTheMainWindowRuns) {
  EXPECT_EQ(Run(Quoted(questionnaire_)), 1) << "nothing was sent while it was open";
  EXPECT_EQ(home_.App().MainWindowShowings(), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProgramEntry, AFailedQuietAttemptOpensTheMainWindow) {
  ChooseFileMode();
  // This file was never written, so the quiet attempt fails with one box. The main window then
  // opens, and the exit code is 1 because nothing is sent from it either.
  EXPECT_EQ(Run("/QuietStartup " + Quoted(home_.At("data/weg.xml"))), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_THAT(Boxes()[0].text, HasSubstr("is niet gevonden."));
  EXPECT_EQ(home_.App().MainWindowShowings(), 1);
}

TEST_F(ProgramEntry, AFailedUnattendedAttemptIsShownAndEnds) {
  ChooseFileMode();
  // The same missing file as above, but /UnattendedExec keeps the main window closed after the
  // box.
  EXPECT_EQ(Run("/QuietStartup /UnattendedExec " + Quoted(home_.At("data/weg.xml"))), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_THAT(Boxes()[0].text, HasSubstr("is niet gevonden."));
  EXPECT_EQ(home_.App().MainWindowShowings(), 0);
}

TEST_F(ProgramEntry, AQuietUnattendedSuccessShowsNothing) {
  ChooseFileMode();
  // The output path is given on the command line, so the run has nothing left to ask.
  EXPECT_EQ(Run("/QuietStartup /UnattendedExec /XportFileToSend:" +
                Quoted(home_.At("data/uit.txt")) + " " + Quoted(questionnaire_)),
            0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_THAT(Status(), HasSubstr("Canceled=0\r\n"));
}

// Without a display the main window and the configuration dialog say that they cannot be shown,
// and count as cancelled.
TEST(ProgramWithoutDisplay, WindowsThatCannotBeShown) {
  struct WindowCase {
    std::string arguments;
    std::string box;
  };
  const std::vector<WindowCase> cases = {
      {"",
       "Het hoofdvenster kan zonder beeldscherm niet worden getoond; de opdracht is "
       "geannuleerd."},
      {"/ExecConfigOnly",
       "De configuratiedialoog kan zonder beeldscherm niet worden getoond; de opdracht is "
       "geannuleerd."},
  };
  for (const WindowCase& window : cases) {
    // A new home for each case, so that the count of one box does not include the box of the case
    // before.
    TaskTestHome home;
    home.App().SetCanShowWindows(false);
    home.RegisterMailProgram(home.WriteFile("lib/REC.DLL", "library"));
    EXPECT_EQ(RunProgram(home.CommandLine(window.arguments), home.ProgramFile()), 1);
    const auto boxes = home.App().Boxes();
    ASSERT_EQ(boxes.size(), 1u) << window.arguments;
    EXPECT_EQ(boxes[0].text, window.box);
    EXPECT_EQ(boxes[0].caption, kTitle);
  }
}

}  // namespace
}  // namespace sekuvo
