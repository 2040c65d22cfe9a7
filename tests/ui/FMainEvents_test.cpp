// The main window's logic driven as a view drives it, with a task in a test home: each event
// leads to its stage, and the view is asked for the states, default button, focus and closing
// that stage gives; captions follow the mode and the language.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/MultLang.h"
#include "task/SKVTask.h"
#include "tests/task/support/TaskTestHome.h"
#include "tests/ui/support/RecordingView.h"
#include "ui/FMain.h"

namespace sekuvo::test {
namespace {

using M = TMainForm;
using enum TMainStage;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Preferences that turn the send button into "Opslaan als...". Mail mode in the caption test
// writes the same text without DoManual, so that value makes the difference.
const char* const kFileMode = "\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n";

// Builds a task, a form and a recording view on top of each other in a test home. Tests act on the
// form as a window would and read the outcome from the view, which holds the drawn states and a
// list of calls.
class MainFormEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    questionnaire_ = home_.WriteFile("data/opgave.xml", "<opgave><omzet>987</omzet></opgave>");
  }
  // The language module goes after the form and the task are gone. Unloading it here keeps the
  // English of the caption test from reaching the next test.
  void TearDown() override {
    Close();
    UnloadLanguageModule();
  }

  // The window, the form and the task go, in that order, as a run ends.
  void Close() {
    // The view was made on the form and the form on the task, so taking them down in another order
    // would leave one standing on an object that no longer exists.
    view_.reset();
    form_.reset();
    task_.reset();
  }
  // Takes the command line as text, so a path goes in through Quoted. A test may call it
  // repeatedly, as the table tests do, because it first closes what the previous call opened.
  void Open(const std::string& arguments) {
    Close();
    task_ = std::make_unique<TTask>(home_.CommandLine(arguments), home_.ProgramFile());
    form_ = std::make_unique<TMainForm>(*task_);
    view_ = std::make_unique<RecordingView>(*form_);
    // The view is attached before this, so it takes part in whatever showing the form sets off.
    // With a questionnaire on the command line the form is at msReady when this returns; without
    // one it is at msChoose.
    form_->Shown();
  }
  const TControlState& Drawn(TControlId id) const { return view_->State(id); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : home_.App().Boxes()) texts.push_back(box.text);
    return texts;
  }

  TaskTestHome home_;
  std::string questionnaire_;
  // Declared in the order they are built, so that plain member destruction would also take the
  // view first and the task last.
  std::unique_ptr<TTask> task_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<RecordingView> view_;
};

TEST_F(MainFormEventsTest, AKnownQuestionnaireIsValidatedAndSendIsOffered) {
  Open(Quoted(questionnaire_));
  EXPECT_EQ(form_->Stage(), msReady);
  EXPECT_EQ(Drawn(M::edtFileIn).text, questionnaire_);
  EXPECT_TRUE(Drawn(M::btnSend).enabled);
  EXPECT_FALSE(Drawn(M::btnOpen).enabled);
  EXPECT_TRUE(Drawn(M::edtFileIn).readOnly);
  EXPECT_EQ(view_->DefaultButton(), M::btnSend);
  EXPECT_EQ(view_->Focus(), M::btnSend);
  EXPECT_FALSE(view_->AcceptsDrops());
}

TEST_F(MainFormEventsTest, WithoutAQuestionnaireOpenIsOfferedAndTheDialogChoosesOne) {
  Open("");
  EXPECT_EQ(form_->Stage(), msChoose);
  EXPECT_FALSE(Drawn(M::btnSend).enabled);
  EXPECT_FALSE(Drawn(M::edtFileIn).readOnly);
  EXPECT_EQ(view_->Focus(), M::btnOpen);
  EXPECT_TRUE(view_->AcceptsDrops());

  // The answer has to be ready before the click, because the dialog is opened and answered within
  // Clicked.
  home_.App().AnswerOpenDialog(questionnaire_);
  view_->Clear();
  form_->Clicked(M::btnOpen);
  ASSERT_EQ(home_.App().Dialogs().size(), size_t{1});
  EXPECT_EQ(home_.App().Dialogs()[0].shown.title, "Openen te beveiligen ingevulde vragenlijst");
  EXPECT_EQ(form_->Stage(), msReady);
  EXPECT_EQ(Drawn(M::edtFileIn).text, questionnaire_);
  // The list is compared whole and was cleared just before the click, so it also shows that the
  // default button is set before the focus moves and that nothing else was asked of the view.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"default btnSend", "focus btnSend"}));
}

// Each step's end leads to its stage, whatever came before.
TEST_F(MainFormEventsTest, EveryStepsEndLeadsToItsStage) {
  // The input is the pair given to TaskDone; the rest is what the form and view must show
  // afterwards. For example, prepare false with success true is a completed sending: stage msSent,
  // close as the default button, but the focus on the message number.
  struct Case {
    bool prepare;
    bool success;
    TMainStage stage;
    TControlId defaultButton;
    TControlId focus;
    std::string closeCaption;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, msReady, M::btnSend, M::btnSend, "Annuleren"},
           {true, false, msChoose, M::btnOpen, M::btnOpen, "Annuleren"},
           {false, true, msSent, M::btnClose, M::edtMessageId, "Af&sluiten"},
           {false, false, msRetry, M::btnConfig, M::btnConfig, "Annuleren"},
       }) {
    SCOPED_TRACE(std::to_string(c.prepare) + "/" + std::to_string(c.success));
    Open(Quoted(questionnaire_));
    // Puts the form in the busy stage by hand. No step really runs, so the test decides through
    // TaskDone how the step ends.
    form_->SetBusy();
    EXPECT_EQ(form_->Stage(), msBusy);
    EXPECT_TRUE(view_->Busy());
    EXPECT_FALSE(view_->AcceptsDrops());
    EXPECT_FALSE(form_->CloseRequested()) << "no close while a step runs";
    view_->Clear();
    form_->TaskDone(c.prepare, c.success);
    EXPECT_EQ(form_->Stage(), c.stage);
    EXPECT_FALSE(view_->Busy());
    EXPECT_EQ(view_->DefaultButton(), c.defaultButton);
    EXPECT_EQ(view_->Focus(), c.focus);
    EXPECT_EQ(Drawn(M::btnClose).text, c.closeCaption);
    // Dropping is open in msChoose alone, so of the four rows just the failed preparation turns it
    // on again.
    EXPECT_EQ(view_->AcceptsDrops(), c.stage == msChoose);
    EXPECT_TRUE(form_->CloseRequested());
  }
}

TEST_F(MainFormEventsTest, AFileModeSaveShowsTheNumberAndCloseEndsWithOk) {
  home_.WritePreferences(kFileMode);
  Open(Quoted(questionnaire_));
  EXPECT_EQ(Drawn(M::btnSend).text, "Opslaan a&ls...");
  const std::string target = home_.At("data/NAARZEB.TXT");
  // Queued before the click for the same reason as with the open dialog: Clicked runs the whole
  // save, including the question for a file name, before it returns.
  home_.App().AnswerSaveDialog(target);
  view_->Clear();
  form_->Clicked(M::btnSend);

  EXPECT_EQ(form_->Stage(), msSent);
  // The form makes up the number itself, so the test checks how it starts and not the whole text.
  EXPECT_TRUE(Drawn(M::edtMessageId).text.starts_with("Sekuvo - "));
  EXPECT_EQ(Drawn(M::edtFileOut).text, target);
  EXPECT_TRUE(std::filesystem::exists(target));
  // Securing shows the progress bar and takes the focus there; afterwards it goes on.
  EXPECT_EQ(view_->calls.front(), "busy 1");
  // The call is looked up anywhere in the list, since its place among the other calls is not part
  // of the rule. By the time Clicked returns the focus has already moved on, so the list is the
  // one place where this step can still be seen.
  EXPECT_NE(std::find(view_->calls.begin(), view_->calls.end(), "focus prgSecure"),
            view_->calls.end());
  EXPECT_EQ(view_->Focus(), M::edtMessageId);
  EXPECT_FALSE(Drawn(M::prgSecure).visible);

  form_->Clicked(M::btnClose);
  // Before sending, this same button is a cancel button; once the stage is msSent, pressing it
  // ends the window with mrOk.
  EXPECT_EQ(view_->Closed(), mrOk);
}

TEST_F(MainFormEventsTest, CaptionsFollowTheModeAndTheLanguage) {
  const std::filesystem::path english =
      std::filesystem::path(SEKUVO_FIXTURES_DIR) / ".." / ".." / "resources/lang/sekuvo.EN";
  // The language file must lie beside the program file under the program's name plus ".EN". It is
  // copied once, before the loop, because copy_file fails when its target already exists.
  std::filesystem::copy_file(english, home_.ProgramFile() + ".EN");
  struct Case {
    bool english;
    bool fileMode;
    std::string caption;
    std::string send;
    std::string close;
    std::string addressName;
  };
  // The English row has to stay last. Nothing unloads the module between rows, so a Dutch row
  // after it would still find English loaded.
  for (const Case& c : std::vector<Case>{
           {false, false, "Beveiligen en verzenden van de ingevulde vragenlijst", "&Verzenden...",
            "Annuleren", "Internet e-mailadres"},
           {false, true, "Beveiligen en verzenden van de ingevulde vragenlijst", "Opslaan a&ls...",
            "Annuleren", "Internet e-mailadres"},
           {true, false, "Securing and sending the filled-in questionnaire", "Se&nd...", "Cancel",
            "Internet e-mail address"},
       }) {
    SCOPED_TRACE(std::string(c.english ? "English" : "Dutch") +
                 (c.fileMode ? ", file mode" : ", mail mode"));
    // Written for every row and before Open creates the task: the home is shared, and the file
    // mode of the second row would otherwise carry over into the third.
    home_.WritePreferences(c.fileMode ? kFileMode : "\"Remember\"=dword:00000001\r\n");
    if (c.english) {
      ASSERT_TRUE(LoadLanguageModuleBeside(home_.ProgramFile(), "EN"));
    }
    Open("");
    EXPECT_EQ(view_->Caption(), c.caption);
    EXPECT_EQ(Drawn(M::btnSend).text, c.send);
    EXPECT_EQ(Drawn(M::btnClose).text, c.close);
    EXPECT_EQ(Drawn(M::edtTo).accessibleName, c.addressName);
    EXPECT_FALSE(Drawn(M::prgSecure).accessibleName.empty());
  }
}

TEST_F(MainFormEventsTest, TheProgressBarIsNamedForAScreenReader) {
  Open("");
  EXPECT_EQ(Drawn(M::prgSecure).accessibleName, "Voortgang van het beveiligen");
  EXPECT_TRUE(Drawn(M::imgLogo).decorative);
  EXPECT_EQ(Drawn(M::lblZEB).accessibleName, "Zebdal");
}

TEST_F(MainFormEventsTest, TheCloseButtonsHelpAndDescriptionFollowItsCaption) {
  Open(Quoted(questionnaire_));
  const std::string cancelText = form_->HelpText(form_->HelpKeyOf(M::btnClose));
  EXPECT_NE(cancelText.find("zonder verzending"), std::string::npos);
  EXPECT_EQ(Drawn(M::btnClose).accessibleDescription, cancelText);
  // Reports a successful sending directly, without SetBusy first; the result alone moves the form
  // to msSent and changes the close button's caption and help.
  form_->TaskDone(false, true);
  const std::string doneText = form_->HelpText(form_->HelpKeyOf(M::btnClose));
  EXPECT_EQ(doneText.find("zonder verzending"), std::string::npos);
  // The help quotes the caption as the user reads it: "Af&sluiten" on the button becomes
  // "Afsluiten" in the text.
  EXPECT_NE(doneText.find("\"Afsluiten\""), std::string::npos);
  EXPECT_EQ(Drawn(M::btnClose).accessibleDescription, doneText);

  form_->HelpRequested(M::btnClose);
  // Comparing the whole list shows that the request gave exactly one box and that opening the form
  // had shown none.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{doneText});
}

TEST_F(MainFormEventsTest, TheSendButtonsHelpInFileModeNamesTheOtherChoice) {
  home_.WritePreferences(kFileMode);
  Open("");
  const std::string text = form_->HelpText(form_->HelpKeyOf(M::btnSend));
  // The help must name the present caption and also the one the button would get in mail mode,
  // together with the setting that brings it. Captions appear here without their "&".
  for (const char* caption : {"\"Opslaan als...\"", "\"Verzenden...\"",
                              "\"Automatisch aansturen van uw e-mailprogramma via MAPI\""}) {
    EXPECT_NE(text.find(caption), std::string::npos) << caption;
  }
}

TEST_F(MainFormEventsTest, WhatADropMayBe) {
  std::filesystem::create_directories(home_.At("data/map"));
  struct Case {
    const char* what;
    bool chosenBefore;
    std::string path;
    uint16_t attr;
    // What the file field must hold after the drop, whether it was put there by the drop or was
    // there before it.
    std::string chosen;
  };
  for (const Case& c : std::vector<Case>{
           {"a file is chosen", false, questionnaire_, 0, questionnaire_},
           {"a folder is not", false, home_.At("data/map"), faDirectory, ""},
           {"nothing once open is locked", true, questionnaire_, 0, questionnaire_},
       }) {
    SCOPED_TRACE(c.what);
    Open(c.chosenBefore ? Quoted(questionnaire_) : "");
    view_->Clear();
    TFileDropSource source;
    source.FileName = c.path;
    // The source is filled in by hand without a file search, so the form has just this attribute
    // to tell the folder from a file.
    source.Attr = c.attr;
    form_->DragDrop(source, 5, 5);
    EXPECT_EQ(form_->State(M::edtFileIn).text, c.chosen);
    // Whatever was dropped, the window comes to the front.
    EXPECT_EQ(view_->calls.back(), "front");
  }
}

TEST_F(MainFormEventsTest, ConfiguringChangesTheSendButtonAndGivesTheFocusBack) {
  Open(Quoted(questionnaire_));
  // Opening with a questionnaire leaves the focus on btnSend, so the move to btnConfig is reported
  // as a view would. The buttons are disabled while the configuration dialog is open and cannot
  // keep the focus, so the form has to remember where it was and give it back.
  form_->FocusChanged(M::btnConfig);
  TConfigDialogData choice;
  // Turning useMapi off is what must change the button to "Opslaan als..." without the form being
  // opened again.
  choice.useMapi = false;
  choice.rememberSettings = true;
  home_.App().AnswerConfigDialog(choice);
  form_->Clicked(M::btnConfig);
  EXPECT_EQ(home_.App().ConfigDialogs().size(), size_t{1});
  EXPECT_EQ(Drawn(M::btnSend).text, "Opslaan a&ls...");
  EXPECT_TRUE(Drawn(M::btnSend).enabled);
  EXPECT_TRUE(Drawn(M::btnConfig).enabled);
  EXPECT_EQ(view_->Focus(), M::btnConfig);
}

}  // namespace
}  // namespace sekuvo::test
