/*
 * Tests the test double that replaces the global application while a scoped object lives. Answers
 * are queued beforehand, code under test calls Application() as usual, and what was shown can be
 * inspected afterwards. Answers left over when the scope ends make the test fail.
 */
#include "tests/support/ScriptedApplication.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace sekuvo {
namespace {

TEST(ScriptedApplicationTest, AnswersFromTheScriptAndRecordsWhatWasShown) {
  ScopedScriptedApplication application;
  application->AnswerBox(IDCANCEL);
  application->AnswerSaveDialog("/tmp/out/NAARZEB.TXT");
  application->AnswerOpenDialog(std::nullopt);

  EXPECT_EQ(Application().MessageBox("tekst", "titel", MB_OKCANCEL), IDCANCEL);
  // No answer is queued for this box, so it gets that of its first button, as on the headless
  // application.
  EXPECT_EQ(Application().MessageBox("zonder antwoord", "titel", MB_YESNO), IDYES);
  TFileDialog save;
  save.title = "Opslaan";
  save.fileName = "NAARZEB.TXT";
  EXPECT_TRUE(Application().ExecuteSaveDialog(save));
  EXPECT_EQ(save.fileName, "/tmp/out/NAARZEB.TXT");
  TFileDialog open;
  open.title = "Openen";
  EXPECT_FALSE(Application().ExecuteOpenDialog(open));
  EXPECT_FALSE(Application().ExecuteOpenDialog(open));  // nothing left: cancelled

  const auto boxes = application->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "tekst");
  EXPECT_EQ(boxes[0].caption, "titel");
  EXPECT_EQ(boxes[1].flags, MB_YESNO);
  const auto dialogs = application->Dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, ScriptedApplication::DialogKind::kSave);
  // The record holds the dialog as it was shown, before the answer replaced the file name.
  EXPECT_EQ(dialogs[0].shown.fileName, "NAARZEB.TXT");
  EXPECT_EQ(dialogs[1].kind, ScriptedApplication::DialogKind::kOpen);
  EXPECT_EQ(application->UnusedAnswers(), 0u);
}

TEST(ScriptedApplicationTest, ClipboardAndWindowsAsScripted) {
  ScopedScriptedApplication application;
  EXPECT_FALSE(Application().SetClipboardText("a@b"));
  EXPECT_FALSE(Application().CanShowWindows());
  application->SetClipboardAvailable(true);
  application->SetCanShowWindows(true);
  EXPECT_TRUE(Application().SetClipboardText("c@d"));
  EXPECT_TRUE(Application().CanShowWindows());
  // Texts are recorded even when the clipboard refuses them, so "a@b" is in the list.
  EXPECT_EQ(application->ClipboardTexts(), (std::vector<std::string>{"a@b", "c@d"}));
}

// The failure is raised as the scoped object is destroyed, so the whole scope has to lie inside
// the macro.
TEST(ScriptedApplicationTest, UnusedAnswersFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScopedScriptedApplication application;
        application->AnswerBox(IDOK);
      },
      "scripted answers were not asked for");
  EXPECT_EQ(dynamic_cast<ScriptedApplication*>(&Application()), nullptr);  // headless again
}

}  // namespace
}  // namespace sekuvo
