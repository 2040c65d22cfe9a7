// A calling program secures a questionnaire in a quiet, unattended run in file mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

using ::testing::StartsWith;

// Secures one questionnaire through the program itself and judges the run from outside, by its
// exit code, saved file, status file and log. SecureQuietly writes to fixed names in the home, and
// Received and Status read those names back, so they describe the latest run. The message number
// ties the results together: Receiptstring in the status file must be the TransActID inside the
// opened document. A test that compares two runs has to fetch the first number before it starts
// the second.
const std::string kQuestionnaire =
    "<?xml version=\"1.0\"?>\r\n<opgave periode=\"2026-11\">\r\n  <omzet>12345</omzet>\r\n"
    "  <toelichting>Stijging door één grote order</toelichting>\r\n</opgave>\r\n";
const std::string kExplanation = "De ingevulde vragenlijst is versleuteld opgenomen in \r\n";

class QuietFileMode : public ::testing::Test {
 protected:
  QuietFileMode() {
    home_.ChooseFileMode();
    questionnaire_ = home_.WriteFile("data/opgave.xml", kQuestionnaire);
    home_.WriteFile("out/.keep", "");
  }

  // The questionnaire is added last, after any extra arguments, because the program takes the file
  // to secure from the last unnamed parameter.
  ProgramResult SecureQuietly(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"/QuietStartup", "/UnattendedExec",
                                          "/ResultIniFile:" + home_.At("data/status.ini"),
                                          "/LogFile:" + home_.At("data/sekuvo.log"),
                                          "/XportFileToSend:" + home_.At("out/secured.txt")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(questionnaire_);
    return home_.Run(arguments);
  }

  // The saved file, opened as the office opens it.
  sekuvo::test::TReceivedDocument Received() {
    const std::string saved = home_.ReadFile("out/secured.txt");
    EXPECT_THAT(saved, StartsWith(kExplanation));
    // The saved text ends in two zero bytes. They are built with a count, since a literal "\0\0"
    // would turn into an empty string.
    EXPECT_EQ(saved.substr(saved.size() - 2), std::string(2, '\0'));
    return sekuvo::test::OpenSecuredText(saved, nullptr, kQuestionnaire);
  }

  // Takes the first line that starts with the key and an equals sign, in whatever section. For
  // "SendDate=01122026" it skips 8 + 1 characters and gives "01122026". The equals sign keeps a
  // key from matching a longer one. A key with nothing behind it gives an empty string, which
  // differs from "(absent)".
  std::string Status(const std::string& key) {
    for (const std::string& line : Lines(home_.ReadFile("data/status.ini"))) {
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "(absent)";
  }

  ProgramHome home_;
  std::string questionnaire_;
};

TEST_F(QuietFileMode, SavesTheSecuredQuestionnaireAndReportsItsNumber) {
  // The comment, the foreign section and the given date and time belong to the caller; the checks
  // below demand that the run adds its results and leaves these as they are.
  home_.WriteFile("data/status.ini",
                  "; written by the questionnaire application\r\n[Aanroep]\r\nVersie=7\r\n\r\n"
                  "[Status]\r\nSendDate=01122026\r\nSendTime=101500\r\n");

  const ProgramResult result = SecureQuietly();

  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  const auto document = Received();
  const std::string number = Status("Receiptstring");
  EXPECT_EQ(number.size(), 36u);
  // The document holds the number in braces, the status file without them: 36 characters there, 38
  // here.
  EXPECT_EQ(document.Text("TransActID"), "{" + number + "}");
  EXPECT_EQ(document.Text("SrcDataDescription"), questionnaire_);
  EXPECT_EQ(document.Text("Recipient"), "ontvangst@zebdal.example");
  EXPECT_EQ(Status("Canceled"), "0");
  EXPECT_EQ(Status("SendDate"), "01122026");
  EXPECT_EQ(Status("SendTime"), "101500");
  const std::string status = home_.ReadFile("data/status.ini");
  EXPECT_THAT(status, StartsWith("; written by the questionnaire application\r\n[Aanroep]\r\n"
                                 "Versie=7\r\n"));

  const std::vector<std::string> log = LogMessages(home_.ReadFile("data/sekuvo.log"));
  const std::vector<std::string> expected = {
      "Info: FileToSecure \"" + questionnaire_ + "\" taken from last unnamed cmd parm",
      "Info: Parameter UnattendedExec was specified",
      "Info: DstDataFileName Parameter XportFileToSend = \"" + home_.At("out/secured.txt") + "\"",
      "Info: Validate on task parameters: ok",
      "Info: SaveAs result ok",
      "Info: Finished",
  };
  // Walks the log once and moves on only when the next expected message turns up. Other messages
  // may stand in between, but a wrong order leaves next short of the end.
  size_t next = 0;
  for (const std::string& message : log) {
    if (next < expected.size() && message == expected[next]) ++next;
  }
  // The text after << is evaluated only when the check fails. Then next is below the size, so the
  // index is valid.
  EXPECT_EQ(next, expected.size()) << "missing from the log, in order: " << expected[next];
  // The walk above would accept further messages after the last expected one; this check does not.
  EXPECT_EQ(log.back(), "Info: Finished");
  EXPECT_THAT(home_.List("out"), ::testing::ElementsAre(".keep", "secured.txt"));
  for (const std::string& name : home_.List(home_.PrivateTempDir().substr(home_.At("").size()))) {
    EXPECT_THAT(name, ::testing::Not(StartsWith("SKV"))) << "a holder's file was left behind";
  }
}

TEST_F(QuietFileMode, TwoRunsGiveDifferentMessageNumbers) {
  ASSERT_EQ(SecureQuietly().exitCode, 0);
  // Read before the second run, which replaces the value in the same status file.
  const std::string first = Status("Receiptstring");
  ASSERT_EQ(SecureQuietly().exitCode, 0);
  const std::string second = Status("Receiptstring");
  EXPECT_NE(first, second);
  // The export name is the same for both runs, so this also shows that the second one replaced the
  // older secured file.
  EXPECT_EQ(Received().Text("TransActID"), "{" + second + "}");
}

// The date and time of sending are written when the calling program left them out or empty.
TEST_F(QuietFileMode, WritesTheSendingTimeWhenTheCallerLeftItOpen) {
  // The empty string stands for no status file at all, the other for keys that are present without
  // a value.
  const std::vector<std::string> statusFiles = {"", "[Status]\r\nSendDate=\r\nSendTime=\r\n"};
  for (const std::string& initial : statusFiles) {
    // Otherwise the date and time written by the first round would count as given by the caller in
    // the second.
    std::filesystem::remove(home_.At("data/status.ini"));
    if (!initial.empty()) home_.WriteFile("data/status.ini", initial);
    ASSERT_EQ(SecureQuietly().exitCode, 0);
    EXPECT_EQ(Status("Canceled"), "0");
    // Eight digits for the date and six for the time, the form of 01122026 and 101500.
    EXPECT_EQ(Status("SendDate").size(), 8u) << initial;
    EXPECT_EQ(Status("SendTime").size(), 6u) << initial;
    EXPECT_EQ(Status("Receiptstring").size(), 36u);
  }
}

// Run from the folder that holds the questionnaire, as a person at a terminal or a calling
// program does: relative names, the secured file's default name NAARZEB.TXT (an older one is
// replaced) and the result status file refer to that folder, never to the program's own
// directory, which may not even be writable.
TEST_F(QuietFileMode, RelativeNamesReferToTheStartDirectory) {
  // A copy is run, so that the program's directory can be closed to writing without touching the
  // build directory.
  const std::string program = home_.At("bin/sekuvo");
  std::filesystem::create_directories(home_.At("bin"));
  std::filesystem::copy_file(ProgramPath(), program);
  home_.WriteFile("data/NAARZEB.TXT", "an older secured questionnaire");
  // Read and execute are enough to start the program, while an ordinary user can create nothing
  // beside it.
  std::filesystem::permissions(
      home_.At("bin"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  RunOptions options;
  options.program = program;
  options.currentDirectory = home_.At("data");
  // Calls Run directly, because SecureQuietly passes absolute names and an explicit export name.
  const ProgramResult result = home_.Run(
      {"/QuietStartup", "/UnattendedExec", "/ResultIniFile:status.ini", "opgave.xml"}, options);
  // Restored straight after the run and before the checks, since a file cannot be deleted from a
  // directory without write permission.
  std::filesystem::permissions(home_.At("bin"), std::filesystem::perms::owner_all);

  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::string saved = home_.ReadFile("data/NAARZEB.TXT");
  EXPECT_THAT(saved, StartsWith(kExplanation));
  EXPECT_NO_THROW(sekuvo::test::OpenSecuredText(saved, nullptr, kQuestionnaire));
  EXPECT_EQ(Status("Canceled"), "0");
  EXPECT_THAT(home_.List("bin"), ::testing::ElementsAre("sekuvo"));
}

}  // namespace
}  // namespace sekuvo::test
