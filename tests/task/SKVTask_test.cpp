#include "task/SKVTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/Unicode.h"
#include "os/Files.h"
#include "rtl/IniFiles.h"
#include "task/SKVLog.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TestReceiver.h"
#include "tests/task/support/TaskTestHome.h"

namespace sekuvo {
namespace {

using test::TaskTestHome;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kQuestionnaire = "<opgave><omzet>42</omzet></opgave>\r\n";

// The quotes keep a path with spaces together as one argument; quotes inside the text are not
// escaped.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A task over the home's program, with its events recorded as "busy" and "done(p,s)".
class TaskSteps : public ::testing::Test {
 protected:
  // Written before a test body runs, so a task can name an existing file. Tests that need other
  // contents overwrite the same path, and questionnaire_ stays valid.
  TaskSteps() { questionnaire_ = home_.WriteFile("data/opgave.xml", kQuestionnaire); }

  // The callbacks capture the fixture, so a task must not outlive it; the tests keep theirs in
  // local variables. Events add up over all attempts of a task and are not cleared in between.
  std::unique_ptr<TTask> MakeTask(const std::string& arguments) {
    auto task = std::make_unique<TTask>(home_.CommandLine(arguments), home_.ProgramFile());
    task->OnBusy = [this] { events_.push_back("busy"); };
    task->OnDone = [this](bool prepare, bool success) {
      // The first letter tells preparing from transport, the digit the outcome: a securing that
      // fails gives "done(p,0)", a transport that succeeds "done(t,1)".
      events_.push_back(std::string("done(") + (prepare ? "p" : "t") + "," + (success ? "1" : "0") +
                        ")");
    };
    return task;
  }

  // File mode, the questionnaire and a result status file.
  std::unique_ptr<TTask> FileModeTask(const std::string& extra = "") {
    // These preferences select file mode, and a task made without them mails. They are written
    // before the task is made, because TransportType() is expected to be ttFile before any step
    // has run.
    home_.WritePreferences("\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n");
    return MakeTask("/ResultIniFile:" + Quoted(home_.At("data/status.ini")) + " " + extra + " " +
                    Quoted(questionnaire_));
  }

  std::string Saved(const std::string& relative) {
    const std::string saved = home_.ReadFile(relative);
    // A saved message ends in two zero bytes, which stay in the returned text. With fewer than two
    // bytes in the file, size() - 2 wraps around and substr throws, which also fails the test.
    EXPECT_EQ(saved.substr(saved.size() - 2), std::string(2, '\0'));
    return saved;
  }

  // The holders' files still there: in the temporary directory, or beside an export in data/.
  std::vector<std::string> SecuredTempFiles() {
    std::vector<std::string> names;
    // Searched with its subdirectories, while data/ below is searched at its top level only. There
    // is no test for the entry's type, so a directory left behind under such a name counts too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.At("tmp"))) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 can only match at the start, so this is a prefix test.
      if (name.rfind("SKV", 0) == 0) names.push_back(name);
    }
    for (const auto& entry : std::filesystem::directory_iterator(home_.At("data"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".sekuvo", 0) == 0) names.push_back(name);
    }
    return names;
  }

  // Declared first and so destroyed last, after the strings that were filled from it.
  TaskTestHome home_;
  std::string questionnaire_;
  std::vector<std::string> events_;
};

TEST_F(TaskSteps, ValidateWithoutAQuestionnaire) {
  auto task = MakeTask("");
  // The missing questionnaire is refused before the step begins: not even "busy" is reported, and
  // no holder is made.
  EXPECT_FALSE(task->Validate());
  EXPECT_EQ(task->LastError(), "De parameter FileToSecure is niet gespecificeerd.");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(task->CryptData(), nullptr);
}

TEST_F(TaskSteps, UnattendedFileModeSavesWithoutADialog) {
  home_.WriteFile("data/uit.txt", "an older file");
  auto task = FileModeTask("/UnattendedExec /XportFileToSend:" + Quoted(home_.At("data/uit.txt")));
  EXPECT_EQ(task->TransportType(), ttFile);

  EXPECT_TRUE(task->SecureAndSend());

  // Four steps, each a "busy" with its "done": the first two pairs are Validate and Secure, the
  // last two belong to the transport.
  EXPECT_THAT(events_, ElementsAre("busy", "done(p,1)", "busy", "done(p,1)", "busy", "done(t,1)",
                                   "busy", "done(t,1)"));
  EXPECT_TRUE(home_.App().Dialogs().empty());
  EXPECT_TRUE(home_.App().Boxes().empty()) << "no closing message when unattended";
  EXPECT_TRUE(task->Parameters().Success);
  EXPECT_EQ(task->TransportName(), "File SaveAs");
  const auto document =
      sekuvo::test::OpenSecuredText(Saved("data/uit.txt"), nullptr, kQuestionnaire);
  // The message number is kept without braces in the parameters and with them in the document, so
  // a number N is found there as {N}.
  EXPECT_EQ(document.Text("TransActID"), "{" + task->Parameters().MessageNumber + "}");
  EXPECT_EQ(task->CryptData(), nullptr) << "the holder goes with the transport";
  EXPECT_TRUE(SecuredTempFiles().empty());
  EXPECT_EQ(Application().Title(), "Beveiligen en verzenden van de ingevulde vragenlijst");
}

// Saved without a dialog, the message is built beside the export in a file without a name that
// becomes the export once complete: until then the folder shows nothing new and the older file
// stays as it was, and nothing is copied.
TEST_F(TaskSteps, TheMessageBuiltBesideTheExportBecomesIt) {
  home_.WriteFile("data/uit.txt", "an older file");
  auto task = FileModeTask("/UnattendedExec /XportFileToSend:" + Quoted(home_.At("data/uit.txt")));
  ASSERT_TRUE(task->Validate());
  ASSERT_TRUE(task->Secure());
  ASSERT_TRUE(task->CanTransport());
  EXPECT_TRUE(task->CryptData()->Stream()->Unnamed());
  EXPECT_TRUE(SecuredTempFiles().empty());
  EXPECT_EQ(home_.ReadFile("data/uit.txt"), "an older file");

  ASSERT_TRUE(task->ExecuteTransport());

  struct stat after {};
  ASSERT_EQ(stat(home_.At("data/uit.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  sekuvo::test::OpenSecuredText(Saved("data/uit.txt"), nullptr, kQuestionnaire);
  EXPECT_TRUE(SecuredTempFiles().empty());
}

// With a dialog to come, or in mail mode, the export is not known yet: the message is built in
// the private temporary directory and copied.
TEST_F(TaskSteps, WithoutAKnownExportTheMessageIsBuiltInTheTemporaryDirectory) {
  // Mail mode has to come first: FileModeTask writes its preferences into the home that both
  // rounds share, and a mail task made after it would find them.
  for (const bool mailMode : {true, false}) {
    SCOPED_TRACE(mailMode ? "mail mode" : "file mode with a dialog");
    auto task = mailMode ? MakeTask("/UnattendedExec " + Quoted(questionnaire_)) : FileModeTask();
    // Validation alone already makes the holder and settles where its file goes, so nothing needs
    // to be secured here.
    ASSERT_TRUE(task->Validate());
    std::string dir;
    ASSERT_TRUE(os::GetTempPath(dir));
    EXPECT_EQ(os::ExtractFilePath(task->CryptData()->TempFileName()), dir);
  }
}

TEST_F(TaskSteps, TheSaveDialogChoosesTheTarget) {
  auto task = FileModeTask();
  // The answer is set beforehand, because the dialog is shown and answered inside SecureAndSend.
  home_.App().AnswerSaveDialog(home_.At("data/gekozen.txt"));

  EXPECT_TRUE(task->SecureAndSend());

  const auto dialogs = home_.App().Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const TFileDialog& shown = dialogs[0].shown;
  EXPECT_EQ(shown.title, "Naar ZEB te mailen beveiligde vragenlijst opslaan als");
  EXPECT_EQ(shown.filter, "Beveiligde ZEB-vragenlijsten (*.txt)|*.txt|Alle bestanden (*.*)|*.*");
  // Filters are counted from 1, so this is the *.txt entry.
  EXPECT_EQ(shown.filterIndex, 1);
  EXPECT_EQ(shown.defaultExt, "txt");
  // The default target, and the dialog's first folder, is the directory the run started in.
  EXPECT_EQ(shown.fileName, home_.At("NAARZEB.TXT"));
  EXPECT_EQ(shown.initialDir, home_.At(""));
  EXPECT_EQ(shown.options, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                               OFN_CREATEPROMPT | OFN_SHAREAWARE | OFN_NOREADONLYRETURN |
                               OFN_NODEREFERENCELINKS);
  // The chosen name replaces the default NAARZEB.TXT as the export file, and the closing message
  // below names it too.
  EXPECT_EQ(task->GetExportFile(), home_.At("data/gekozen.txt"));
  sekuvo::test::OpenSecuredText(Saved("data/gekozen.txt"), nullptr, kQuestionnaire);

  const auto boxes = home_.App().Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "De ingevulde vragenlijst is beveiligd en opgeslagen als:\r\n\r\n" +
                home_.At("data/gekozen.txt") +
                "\r\n\r\nVergeet niet dit bestand via Internet naar het ZEB te mailen. \r\n"
                "Het e-mailadres is: ontvangst@zebdal.example\r\n\r\nHet toegekende "
                "berichtnummer is:\r\n\"" +
                task->Parameters().MessageNumber +
                "\".\r\n\r\nHartelijk dank voor uw medewerking.");
  EXPECT_EQ(boxes[0].caption, "Gereed met verzenden");
  EXPECT_EQ(boxes[0].flags, MB_SETFOREGROUND | MB_ICONINFORMATION);
}

// A second attempt after a cancelled save secures the questionnaire again, into a holder of its
// own: the saved file holds the one new message.
TEST_F(TaskSteps, AfterACancelledSaveTheStillValidMessageIsSavedAsItWas) {
  auto task = FileModeTask();
  // An empty answer stands for a user who cancels the dialog.
  home_.App().AnswerSaveDialog(std::nullopt);
  EXPECT_FALSE(task->SecureAndSend());
  // A copy, since the parameters are used again by the next attempt.
  const std::string first = task->Parameters().MessageNumber;
  ASSERT_EQ(home_.App().Boxes().size(), 1u);
  EXPECT_EQ(home_.App().Boxes()[0].text,
            "De ingevulde vragenlijst is niet beveiligd opgeslagen.\r\n\r\nHet opslaan is "
            "geannuleerd.");
  EXPECT_FALSE(task->Parameters().Success);

  home_.App().AnswerSaveDialog(home_.At("data/tweede.txt"));
  EXPECT_TRUE(task->SecureAndSend());

  // With the questionnaire and the parameters unchanged, the next attempt keeps the message number
  // of the cancelled one, and the document saved below carries it.
  EXPECT_EQ(task->Parameters().MessageNumber, first);
  const auto document =
      sekuvo::test::OpenSecuredText(Saved("data/tweede.txt"), nullptr, kQuestionnaire);
  EXPECT_EQ(document.Text("TransActID"), "{" + first + "}");
  EXPECT_TRUE(SecuredTempFiles().empty());
}

// What the message depends on changed between the cancelled save and the next attempt.
class ChangeAfterCancelledSave : public TaskSteps,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(ChangeAfterCancelledSave, MakesANewMessage) {
  auto task = FileModeTask();
  home_.App().AnswerSaveDialog(std::nullopt);
  EXPECT_FALSE(task->SecureAndSend());
  const std::string first = task->Parameters().MessageNumber;
  // Held as a std::string so that the comparison below is by characters and not by pointer.
  const std::string change = GetParam();
  std::string expected = kQuestionnaire;
  if (change == "contents") {
    // The file keeps its name and only its bytes change, so the new message has to follow from the
    // contents.
    expected = kQuestionnaire + "<extra/>";
    home_.WriteFile("data/opgave.xml", expected);
  } else {
    // Here the file is untouched and the expected text stays the same; a changed parameter alone
    // is enough for a new message number.
    task->Parameters().IdRespondent = "ANDER-1";
  }
  home_.App().AnswerSaveDialog(home_.At("data/tweede.txt"));
  EXPECT_TRUE(task->SecureAndSend());
  EXPECT_NE(task->Parameters().MessageNumber, first);
  const auto document = sekuvo::test::OpenSecuredText(Saved("data/tweede.txt"), nullptr, expected);
  EXPECT_EQ(document.Text("TransActID"), "{" + task->Parameters().MessageNumber + "}");
}

INSTANTIATE_TEST_SUITE_P(QuestionnaireOrParameters, ChangeAfterCancelledSave,
                         ::testing::Values("contents", "respondent"));

// A questionnaire that another program holds for itself is named with that reason in words.
TEST_F(TaskSteps, AQuestionnaireHeldElsewhereIsNamedWithItsReason) {
  const os::FileHandle held =
      os::FileOpen(questionnaire_, os::FileAccess::kRead, os::FileShare::kExclusive);
  ASSERT_NE(held, os::kInvalidFileHandle);
  auto task = FileModeTask();
  ASSERT_TRUE(task->Validate());
  EXPECT_FALSE(task->Secure());
  EXPECT_EQ(task->LastError(), "Het bestand \"" + questionnaire_ +
                                   "\" is niet bruikbaar: een ander programma gebruikt het.");
  os::FileClose(held);
}

TEST_F(TaskSteps, AFailedSecuringLeavesNoHolder) {
  const std::string key = home_.WriteFile("data/kapot.key", "<RSAKeyValue>");
  auto task = FileModeTask("/UnattendedExec /KeyFile:" + Quoted(key));
  ASSERT_TRUE(task->Validate());
  ASSERT_NE(task->CryptData(), nullptr);

  EXPECT_FALSE(task->Secure());

  // The reader's own text goes to the log; the user reads what the file is not.
  EXPECT_EQ(task->LastError(), "Het bestand \"" + key +
                                   "\" is niet bruikbaar: het bevat geen bruikbare publieke "
                                   "RSA-sleutel in XML-vorm.");
  EXPECT_EQ(task->Parameters().ResultDescription, task->LastError());
  EXPECT_EQ(task->CryptData(), nullptr);
  EXPECT_FALSE(task->Secure()) << "nothing to secure into until validated again";
  EXPECT_THAT(events_, ElementsAre("busy", "done(p,1)", "busy", "done(p,0)"));
  EXPECT_EQ(Application().Title(), "Het beveiligen is niet voltooid");
  EXPECT_TRUE(SecuredTempFiles().empty());
}

// One failure is one Error line in the log, with the internal text that says what went wrong,
// and the user's text in Dutch words, without the internal one.
TEST_F(TaskSteps, EachFailureIsLoggedOnceAndShownInWords) {
  const std::string key = home_.WriteFile("data/kapot.key", "<RSAKeyValue>");
  struct Case {
    const char* name;
    std::string arguments;
    std::string logged;
    std::string shown;
  } const cases[] = {
      {"result file in a missing folder", "/ResultIniFile:" + Quoted(home_.At("geen/s.ini")),
       "Error: path for ResultIniFile \"" + home_.At("geen/s.ini") + "\" does not exist",
       "De naam van het statusbestand \"" + home_.At("geen/s.ini") + "\" is niet bruikbaar."},
      {"key file that holds no key", "/KeyFile:" + Quoted(key), "Error: Public Key not loadable: ",
       "Het bestand \"" + key +
           "\" is niet bruikbaar: het bevat geen bruikbare publieke "
           "RSA-sleutel in XML-vorm."},
      {"export that is the questionnaire", "/XportFileToSend:" + Quoted(questionnaire_),
       "Error: File " + questionnaire_ + " refused as the export: it is also the questionnaire",
       "Het bestand \"" + questionnaire_ + "\" is de ingevulde vragenlijst zelf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = home_.At("data/sekuvo.log");
    std::filesystem::remove(log);
    detail::ResetSessionLog();
    home_.WritePreferences("\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n");
    auto task = MakeTask("/UnattendedExec /LogFile:" + Quoted(log) + " " + c.arguments + " " +
                         Quoted(questionnaire_));
    EXPECT_FALSE(task->SecureAndSend());
    EXPECT_THAT(task->LastError(), ::testing::StartsWith(c.shown));
    task.reset();
    std::vector<std::string> errors;
    for (const std::string& message : test::LogMessages(home_.ReadFile("data/sekuvo.log"))) {
      if (message.rfind("Error: ", 0) == 0) errors.push_back(message);
    }
    EXPECT_THAT(errors, ElementsAre(::testing::StartsWith(c.logged)));
  }
}

// A questionnaire large enough to be secured for some tenths of a second.
std::string LargeQuestionnaire() {
  // Grows by whole lines of 36 bytes until it reaches 8 MiB (8,388,608 bytes). That takes 233,017
  // lines and gives 8,388,612 bytes, so the last line is complete.
  std::string text;
  while (text.size() < (8u << 20)) text += "<regel>omzet 42 personen 7</regel>\r\n";
  return text;
}

TEST_F(TaskSteps, SecuringShowsItsProgressWhileMessagesAreHandled) {
  home_.WriteFile("data/opgave.xml", LargeQuestionnaire());
  auto task = FileModeTask("/UnattendedExec");
  std::vector<int> percentages;
  std::vector<std::string> titles;
  task->OnProgress = [&](int percent) {
    percentages.push_back(percent);
    // The title is read inside the callback, which shows that it already carries the percentage
    // being reported.
    titles.push_back(Application().Title());
  };
  ASSERT_TRUE(task->Validate());
  EXPECT_TRUE(task->Secure());
  ASSERT_GE(percentages.size(), 2u);
  EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
  // Together with the sorting above this demands strictly rising values: 10, 20, 20 is sorted, but
  // fails here on the repeated 20.
  EXPECT_EQ(std::adjacent_find(percentages.begin(), percentages.end()), percentages.end());
  // The callback does not report 100; completion shows in the title instead.
  EXPECT_LT(percentages.back(), 100);
  EXPECT_EQ(titles[0], "Bezig met beveiligen... " + std::to_string(percentages[0]) + "%");
  EXPECT_EQ(Application().Title(), "Gereed met beveiligen");
}

TEST_F(TaskSteps, ACancelledSecuringLeavesNothingAndSaysNothing) {
  home_.WriteFile("data/opgave.xml", LargeQuestionnaire());
  const std::string target = home_.At("data/uit.txt");
  auto task = FileModeTask("/UnattendedExec /XportFileToSend:" + Quoted(target));
  // Cancelling from the progress callback is certain to happen while the securing is under way,
  // without a second thread or any timing.
  task->OnProgress = [&](int) {
    EXPECT_TRUE(task->Securing());
    task->CancelSecure();
  };
  EXPECT_FALSE(task->SecureAndSend());
  EXPECT_TRUE(task->SecureCancelled());
  EXPECT_FALSE(task->Securing());
  EXPECT_EQ(task->LastError(), "Het beveiligen is geannuleerd.");
  EXPECT_EQ(task->CryptData(), nullptr);
  EXPECT_THAT(events_, ElementsAre("busy", "done(p,1)", "busy", "done(p,0)"));
  // An unattended run does show a box when its transport fails, so the silence here belongs to the
  // cancellation. The reason is still available from LastError.
  EXPECT_TRUE(home_.App().Boxes().empty());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(SecuredTempFiles().empty());
}

TEST_F(TaskSteps, ChoosingAnotherQuestionnaireDropsTheHolder) {
  auto task = FileModeTask();
  ASSERT_TRUE(task->Validate());
  task->SetFileToSecure(questionnaire_);
  EXPECT_NE(task->CryptData(), nullptr) << "the same file keeps its holder";
  // The contents are the same as before, so it is the other file name that drops the holder.
  task->SetFileToSecure(home_.WriteFile("data/ander.xml", kQuestionnaire));
  EXPECT_EQ(task->CryptData(), nullptr);
  EXPECT_EQ(task->GetFileToSecure(), home_.At("data/ander.xml"));
  // This file was not created, and a questionnaire that does not exist is refused with an
  // exception, not a return value.
  EXPECT_THROW(task->SetFileToSecure(home_.At("data/weg.xml")), Exception);
}

class ResultStatus : public TaskSteps {
 protected:
  // Returns the bytes as they are in the file, so a UTF-16 file still has to be decoded.
  std::string Status() { return home_.ReadFile("data/status.ini"); }
};

TEST_F(ResultStatus, SuccessKeepsTheCallersLinesAndCutsTheReceipt) {
  home_.WriteFile("data/status.ini",
                  "[Aanroep]\r\n; vul niet in\r\nVersie=3\r\n[Status]\r\nSendDate=31122026\r\n");
  {
    auto task = FileModeTask();
    // No step is run: the outcome is set by hand, and the end of this block destroys the task,
    // which writes the file.
    task->Parameters().Success = true;
    task->Parameters().MessageNumber = std::string(250, '7');
  }
  const std::string status = Status();
  EXPECT_THAT(status, ::testing::StartsWith("[Aanroep]\r\n; vul niet in\r\nVersie=3\r\n[Status]\r\n"
                                            "SendDate=31122026\r\n"));
  EXPECT_THAT(status, HasSubstr("Canceled=0\r\n"));
  // The line end directly after the 200 sevens proves the cut: with all 250 written, a seven would
  // stand there.
  EXPECT_THAT(status, HasSubstr("Receiptstring=" + std::string(200, '7') + "\r\n"));
  EXPECT_THAT(status, ::testing::ContainsRegex("SendTime=[0-9]{6}\r\n"));
}

// A failure never leaves an earlier run's receipt beside Canceled=1; the caller's own lines stay.
TEST_F(ResultStatus, FailureRemovesTheKeysOfAnEarlierSuccess) {
  home_.WriteFile("data/status.ini",
                  "; van de aanroeper\r\n[Status]\r\nCanceled=0\r\nReceiptstring=OUD\r\n"
                  "SendDate=01012026\r\nsendtime=120000\r\nOpgave=7\r\n[Ander]\r\nSendDate=1\r\n");
  { auto task = FileModeTask(); }
  // Success was not set, so the destroyed task reports Canceled=1, in place of the old line. The
  // removed keys are matched without regard to case ("sendtime" goes too) and only within
  // [Status]: SendDate under [Ander] stays.
  EXPECT_EQ(
      Status(),
      "; van de aanroeper\r\n[Status]\r\nCanceled=1\r\nOpgave=7\r\n[Ander]\r\nSendDate=1\r\n");
}

// A file of the Windows programs' own making (tests/fixtures/windows-text/make-fixtures.sh).
std::string WindowsFixture(const std::string& name) {
  return test::ReadFileContents(std::string(SEKUVO_FIXTURES_DIR) + "/windows-text/" + name);
}

// A calling program that created its result status file in UTF-16 (its mark, then
// WritePrivateProfileStringW) reads its own values back, and the outcome, in UTF-16.
TEST_F(ResultStatus, AUtf16FileKeepsTheCallersValuesAndItsEncoding) {
  home_.WriteFile("data/status.ini", WindowsFixture("result-le.ini"));
  {
    auto task = FileModeTask();
    task->Parameters().Success = true;
    task->Parameters().MessageNumber = "1234-ABCD";
  }
  // Decoding gives UTF-8 without the mark, which is why the expected text can start at [Survey]
  // and is written in UTF-8 bytes.
  const os::DecodedText status = os::DecodeText(Status());
  EXPECT_EQ(status.encoding, os::TextEncoding::kUtf16Le);
  EXPECT_THAT(status.text, ::testing::StartsWith("[Survey]\r\nName=Kwartaal 3 caf\xC3\xA9\r\n"
                                                 "Price=\xE2\x82\xAC 12,50\r\n"
                                                 "Office=\xE4\xB8\xAD\r\n"
                                                 "[Status]\r\nCanceled=0\r\n"));
  EXPECT_THAT(status.text, HasSubstr("Receiptstring=1234-ABCD\r\n"));
}

// A result status file that cannot be rewritten (here one too large to be read back) is found
// before anything is saved: the run fails with one box that names it, and no export is made.
TEST_F(ResultStatus, AnUnwritableFileRefusesTheRunBeforeTheSave) {
  std::filesystem::resize_file(home_.WriteFile("data/status.ini", "[Status]\r\n"),
                               TIniFile::kMaxFileSize + 1);
  {
    auto task =
        FileModeTask("/UnattendedExec /XportFileToSend:" + Quoted(home_.At("data/uit.txt")));
    EXPECT_FALSE(task->SecureAndSend());
    EXPECT_THAT(task->LastError(), HasSubstr(home_.At("data/status.ini")));
  }
  EXPECT_FALSE(os::FileExists(home_.At("data/uit.txt")));
  ASSERT_EQ(home_.App().Boxes().size(), 1u);
  EXPECT_THAT(home_.App().Boxes()[0].text, HasSubstr("kan niet worden geschreven"));
}

// Once the questionnaire was saved or handed over the run stays a success, so that a calling
// program does not send it again; the failure to report it is shown.
TEST_F(ResultStatus, AFailedWriteAfterTheHandOverKeepsTheSuccess) {
  home_.Dir().MakeDirs("data/status.ini");
  auto task = FileModeTask();
  task->Parameters().Success = true;
  EXPECT_FALSE(task->ReportResultStatus());
  EXPECT_TRUE(task->Parameters().Success);
  ASSERT_EQ(home_.App().Boxes().size(), 1u);
  EXPECT_THAT(home_.App().Boxes()[0].text, HasSubstr(home_.At("data/status.ini")));
}

// Parameter files as Windows programs write them, in UTF-16 and in the ANSI code page: the
// questionnaire's name (not ASCII) is found, and the respondent's euro sign reaches the message
// as its character.
class WindowsParameterFile : public TaskSteps, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsParameterFile, DrivesTheRun) {
  const std::string parameters = home_.WriteFile("opgave.ini", WindowsFixture(GetParam()));
  home_.WriteFile("opgave-caf\xC3\xA9.xml", kQuestionnaire);
  // FileModeTask is not used here, as it would put a questionnaire on the command line; this one
  // must come from the parameter file.
  home_.WritePreferences("\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n");
  auto task = MakeTask("/CommandIniFile:" + Quoted(parameters) +
                       " /XportFileToSend:" + Quoted(home_.At("data/uit.txt")));

  EXPECT_TRUE(task->SecureAndSend()) << task->LastError();
  EXPECT_TRUE(home_.App().Boxes().empty()) << "unattended, from the parameter file";
  const auto document =
      sekuvo::test::OpenSecuredText(Saved("data/uit.txt"), nullptr, kQuestionnaire);
  // The euro sign is U+20AC and stands in the document as a character reference, so K€12 reads
  // K&#x20AC;12 whichever encoding the parameter file had.
  EXPECT_EQ(document.Field("IdRespondent"), "K&#x20AC;12");
}

INSTANTIATE_TEST_SUITE_P(Encodings, WindowsParameterFile,
                         ::testing::Values("params-le.ini", "params-ansi.ini"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           // Test names may not contain the hyphen and dot of the file names.
                           // Position 7 is just after "params-": "params-le.ini" gives "le", and
                           // "params-ansi.ini" gives "an" and so Ansi.
                           return std::string(row.param).substr(7, 2) == "le" ? "Utf16" : "Ansi";
                         });

// The mail program receives the secured file; without a subject of its own each attempt is named
// after its own message number.
TEST_F(TaskSteps, MailModeNamesEachAttemptAfterItsNumber) {
  const std::string library = std::string(SEKUVO_BUILD_DIR) + "/tests/lib/RECMAPI.DLL";
  if (!os::FileExists(library)) GTEST_SKIP() << "the recording library is not built";
  home_.RegisterMailProgram(library);
  test::ScopedEnv record("SEKUVO_MAPI_RECORD", home_.At("record.txt"));
  test::ScopedEnv failing("SEKUVO_MAPI_RESULT", "2");
  auto task = MakeTask("/UnattendedExec " + Quoted(questionnaire_));

  EXPECT_FALSE(task->SecureAndSend());
  const std::string first = task->Parameters().MessageNumber;
  // Set while the failing value is still in scope, so the same task now meets a mail program that
  // succeeds.
  test::ScopedEnv succeeding("SEKUVO_MAPI_RESULT", "0");
  EXPECT_TRUE(task->SecureAndSend());
  const std::string second = task->Parameters().MessageNumber;

  // Unlike a cancelled save, a failed mailing is followed by a message with a new number.
  EXPECT_NE(first, second);
  const std::string recorded = home_.ReadFile("record.txt");
  EXPECT_THAT(recorded, HasSubstr("subject=" + first + "\n"));
  EXPECT_THAT(recorded, HasSubstr("subject=" + second + "\n"));
  // The number serves as subject without being stored as one; a stored subject would have named
  // the second attempt after the first.
  EXPECT_EQ(task->Parameters().Subject, "");
  EXPECT_EQ(task->TransportName(), "Recorder");
  // Has to hold before the next step: on an empty name the substr below would throw.
  ASSERT_FALSE(task->SentFileName().empty());
  // ReadFile takes a path within the home, so the home's own part is cut from the front.
  sekuvo::test::OpenSecuredText(home_.ReadFile(task->SentFileName().substr(home_.At("").size())),
                                nullptr, kQuestionnaire);
  const auto boxes = home_.App().Boxes();
  ASSERT_EQ(boxes.size(), 1u) << "only the failure is shown when unattended";
  EXPECT_THAT(boxes[0].text,
              HasSubstr("\r\n\r\nUw e-mailprogramma \"Recorder\" heeft het aangeboden bericht "
                        "niet verwerkt. "));
}

// A hand-over whose attachment the mail program did not confirm is a success whose closing
// message tells the user to check the attachment and where the file is; the log says so too.
TEST_F(TaskSteps, AnUnconfirmedAttachmentIsNamedInTheClosingMessage) {
  const std::string library = std::string(SEKUVO_BUILD_DIR) + "/tests/lib/RECMAPI.DLL";
  if (!os::FileExists(library)) GTEST_SKIP() << "the recording library is not built";
  home_.RegisterMailProgram(library);
  test::ScopedEnv unconfirmed("SEKUVO_MAPI_UNCONFIRMED", "1");
  auto task = MakeTask(Quoted(questionnaire_));

  EXPECT_TRUE(task->SecureAndSend());
  EXPECT_TRUE(task->AttachmentUnconfirmed());
  const auto boxes = home_.App().Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_THAT(boxes[0].text,
              HasSubstr("Uw e-mailprogramma heeft niet bevestigd dat de bijlage is toegevoegd. "
                        "Controleer of het bericht de bijlage NAARZEB.TXT bevat. Ontbreekt die, "
                        "voeg dan dit bestand toe:\r\n" +
                        task->SentFileName() + "\r\n"));

  test::ScopedEnv confirmed("SEKUVO_MAPI_UNCONFIRMED", "");
  EXPECT_TRUE(task->SecureAndSend());
  EXPECT_FALSE(task->AttachmentUnconfirmed());
  ASSERT_EQ(home_.App().Boxes().size(), 2u);
  EXPECT_THAT(home_.App().Boxes()[1].text, Not(HasSubstr("niet bevestigd")));
}

}  // namespace
}  // namespace sekuvo
