// A calling program has the secured questionnaire handed to the user's mail program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Lets the program hand its message to a recording mail library instead of a real mail program,
// then compares what the library saw with the status file, the user's hive and the log. The
// constructor registers the library and tells it where to write. Records parses that file after a
// run, so it has to follow SendQuietly. One test covers a hand-over that succeeds, the other one
// that is cancelled, and they check opposite outcomes for the same traces.
const std::string kQuestionnaire = "<opgave><omzet>987</omzet></opgave>\r\n";

// A machine whose one mail program is the recording library, registered as "Recorder".
class QuietMailMode : public ::testing::Test {
 protected:
  // The mail key itself carries no value, so no default is named and Recorder is the one entry to
  // find. The library's path comes from the build, and the record file lies in the home, so each
  // test reads just its own calls.
  QuietMailMode() {
    home_.WriteMachineHive(
        "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\"DLLPath\"=\"" +
        std::string(SEKUVO_RECORDING_MAPI) + "\"\r\n\r\n");
    home_.SetEnvironment("SEKUVO_MAPI_RECORD", home_.At("record.txt"));
    questionnaire_ = home_.WriteFile("data/opgave.xml", kQuestionnaire);
  }

  ProgramResult SendQuietly() {
    return home_.Run({"/QuietStartup", "/UnattendedExec",
                      "/ResultIniFile:" + home_.At("data/status.ini"),
                      "/LogFile:" + home_.At("data/sekuvo.log"), questionnaire_});
  }

  // The fields of each MAPISendMail call the recording library saw.
  std::vector<MapiRecord> Records() { return ParseMapiRecords(home_.ReadFile("record.txt")); }

  std::string StatusText() { return home_.ReadFile("data/status.ini"); }
  std::vector<std::string> Log() { return LogMessages(home_.ReadFile("data/sekuvo.log")); }

  ProgramHome home_;
  std::string questionnaire_;
};

TEST_F(QuietMailMode, HandsTheSecuredQuestionnaireToTheMailProgram) {
  const ProgramResult result = SendQuietly();

  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  const auto records = Records();
  // An ASSERT, because the code below takes the first record and must not go on without one.
  ASSERT_EQ(records.size(), 1u);
  const auto& record = records[0];
  // The library records an absolute path, while ReadFile wants one relative to the home, so the
  // home's length is cut off. The attachment must still be there after the program has ended.
  const std::string attachment =
      home_.ReadFile(record.at("file0.pathName").substr(home_.At("").size()));
  EXPECT_THAT(attachment, StartsWith("De ingevulde vragenlijst is versleuteld opgenomen in \r\n"));
  EXPECT_EQ(attachment.substr(attachment.size() - 2), std::string(2, '\0'));
  const auto document = sekuvo::test::OpenSecuredText(attachment, nullptr, kQuestionnaire);

  // TransActID is the number in braces. Starting at 1 and taking 36 characters drops both, which
  // gives the form used in the subject, the status file and the log.
  const std::string number = document.Text("TransActID").substr(1, 36);
  EXPECT_EQ(record.at("subject"), number) << "the message number names the mail";
  EXPECT_EQ(record.at("file0.fileName"), "NAARZEB.TXT");
  EXPECT_THAT(record.at("recip0.address"), HasSubstr("ontvangst@zebdal.example"));
  EXPECT_THAT(StatusText(), HasSubstr("Canceled=0\r\n"));
  EXPECT_THAT(StatusText(), HasSubstr("Receiptstring=" + number + "\r\n"));
  // The recipient is stored in the user's hive when the hand-over succeeds; the cancelled run
  // below must leave it out.
  EXPECT_THAT(home_.UserHiveText(), HasSubstr("\"RawRecipient\"="));
  const std::vector<std::string> log = Log();
  EXPECT_THAT(log,
              ::testing::Contains("Info: Starting MailTransport.SendFile on provider Recorder"));
  EXPECT_THAT(log, ::testing::Contains("Info: Success: : " + number + " via Recorder"));
}

TEST_F(QuietMailMode, ACancelledHandOverIsReportedAndNothingIsLeft) {
  // Sets the result the recording library gives back. The program must treat this 1 as a cancelled
  // hand-over, not as a success.
  home_.SetEnvironment("SEKUVO_MAPI_RESULT", "1");

  const ProgramResult result = SendQuietly();

  EXPECT_EQ(result.exitCode, 1);
  // The box is captioned with the last progress text.
  EXPECT_THAT(result.standardError, StartsWith("Het verzenden is niet voltooid\n"));
  EXPECT_THAT(result.standardError, HasSubstr("Het versturen via e-mail is geannuleerd."));
  EXPECT_THAT(result.standardError,
              HasSubstr("Uw e-mailprogramma \"Recorder\" heeft het aangeboden bericht niet "
                        "verwerkt."));
  EXPECT_THAT(StatusText(), HasSubstr("Canceled=1\r\n"));
  // No number may be reported for a message that was never sent.
  EXPECT_THAT(StatusText(), Not(HasSubstr("Receiptstring")));
  EXPECT_THAT(home_.UserHiveText(), Not(HasSubstr("RawRecipient")));
  for (const std::string& name : home_.List(home_.PrivateTempDir().substr(home_.At("").size()))) {
    EXPECT_THAT(name, Not(StartsWith("SKV"))) << "a holder's file was left behind";
  }
}

}  // namespace
}  // namespace sekuvo::test
