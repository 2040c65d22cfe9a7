// The configuration dialog's rules, headless: what the exchange fields show, how automatic and
// manual sending grey what belongs to them, the respondent's identification, and what OK and
// cancel give back.
#include "ui/GetPrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Files.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ScriptedApplication.h"
#include "tests/ui/support/RecordingView.h"

namespace sekuvo::test {
namespace {

using D = TSelectProductDialog;

// Valid indexes in this list are 0 to 2, which is what the selection test below builds on.
const std::vector<std::string> kThreePrograms = {"Outlook", "Thunderbird", "Recorder"};

// The dialog shown to the user with a list and the exchange fields set by `prepare`.
struct ShownDialog {
  // The fields are filled in before Shown, which turns them into the state of the controls; set
  // later they would not be seen. The view is cleared at the end, so its calls are those of the
  // test itself.
  explicit ShownDialog(
      const std::vector<std::string>& programs,
      const std::function<void(D&)>& prepare = [](D&) {}) {
    dialog.FillProviders(programs);
    prepare(dialog);
    dialog.Shown();
    view.Clear();
  }
  // Must stay above the view, which is made on it: members are built in this order and destroyed
  // in reverse.
  D dialog;
  RecordingView view{dialog};
};

// The mail program's controls; the explanation panel beside them stays enabled (readable) either
// way.
bool MailControlsEnabled(const RecordingView& view) {
  EXPECT_TRUE(view.State(D::pnlMapiAddressHandling).enabled);
  EXPECT_TRUE(view.State(D::stcMapiAddressHandling).enabled);
  // True when the list and the check box are both enabled, so a check for true covers the two
  // together.
  return view.State(D::cbxMapiProducts).enabled && view.State(D::chkMapiAddressHandling).enabled;
}

TEST(ConfigDialogRulesTest, WithoutMailProgramsOnlySavingIsLeft) {
  // The caller asks for mail, but there is no program to send with. The dialog shows manual
  // instead, and OK writes that back: UseMapi becomes false and the index -1.
  ShownDialog shown({}, [](D& dialog) { dialog.UseMapi = true; });
  EXPECT_FALSE(shown.view.State(D::rbtAuto).enabled);
  EXPECT_TRUE(shown.view.State(D::rbtManual).checked);
  EXPECT_FALSE(MailControlsEnabled(shown.view));
  shown.dialog.Clicked(D::btnOk);
  EXPECT_TRUE(shown.dialog.Confirmed());
  EXPECT_FALSE(shown.dialog.UseMapi);
  EXPECT_EQ(shown.dialog.SelectedIndex, -1);
}

TEST(ConfigDialogRulesTest, ManualGreysTheMailProgramsAndAutomaticGivesThemBack) {
  // Choice 1 shows as a ticked check box. The tick is looked at again at the end, after the box
  // has been greyed and given back.
  ShownDialog shown(kThreePrograms, [](D& dialog) { dialog.AddressHandlingChoice = 1; });
  ASSERT_TRUE(MailControlsEnabled(shown.view));
  // A view reports both radios as the user moves from one to the other.
  shown.dialog.CheckedChanged(D::rbtAuto, false);
  shown.dialog.CheckedChanged(D::rbtManual, true);
  EXPECT_FALSE(MailControlsEnabled(shown.view));
  EXPECT_TRUE(shown.dialog.State(D::rbtManual).checked);
  EXPECT_FALSE(shown.dialog.State(D::rbtAuto).checked);
  // The way back is reported the same way, first the radio that goes off and then the one that
  // comes on; the mail controls follow the final state.
  shown.dialog.CheckedChanged(D::rbtManual, false);
  shown.dialog.CheckedChanged(D::rbtAuto, true);
  EXPECT_TRUE(MailControlsEnabled(shown.view));
  EXPECT_TRUE(shown.view.State(D::chkMapiAddressHandling).checked) << "the check box keeps it";
}

TEST(ConfigDialogRulesTest, TheIdentificationIsEditableOnlyWhenTheCallerSaysSo) {
  for (const bool editable : {true, false}) {
    SCOPED_TRACE(editable);
    ShownDialog shown(kThreePrograms, [editable](D& dialog) {
      dialog.RespondentIdText = "K-123";
      dialog.RespondentIdEditable = editable;
    });
    EXPECT_EQ(shown.view.State(D::edtRespondentID).text, "K-123");
    // A locked identification is marked twice, by a read-only field and by a disabled group, and
    // both have to follow the caller's flag.
    EXPECT_EQ(shown.view.State(D::edtRespondentID).readOnly, !editable);
    EXPECT_EQ(shown.view.State(D::grpRespondent).enabled, editable);
  }
}

TEST(ConfigDialogRulesTest, TheAddressHandlingShowsAsTheCheckBoxAndComesBackAsItsChoice) {
  struct Case {
    uint8_t given;
    bool checked;
    uint8_t taken;
  };
  // The check box knows two states for three values. 0 and 1 both show it ticked, and a ticked box
  // comes back as 1, so a given 0 turns into 1 after OK even though the user changed nothing; 2 is
  // unticked and stays 2.
  for (const Case& c : std::vector<Case>{{0, true, 1}, {1, true, 1}, {2, false, 2}}) {
    SCOPED_TRACE(int(c.given));
    ShownDialog shown(kThreePrograms, [&c](D& dialog) { dialog.AddressHandlingChoice = c.given; });
    EXPECT_EQ(shown.view.State(D::chkMapiAddressHandling).checked, c.checked);
    shown.dialog.Clicked(D::btnOk);
    EXPECT_EQ(shown.dialog.AddressHandlingChoice, c.taken);
  }
}

TEST(ConfigDialogRulesTest, TheSelectedProgramIsShownAndComesBack) {
  struct Case {
    int given;
    int shown;
  };
  // An index outside the list falls back to the first program: -1 lies before it, 3 is one past
  // the last index, and 99 is far beyond. OK gives back the index that is shown, so a given 99
  // returns as 0.
  for (const Case& c : std::vector<Case>{{-1, 0}, {1, 1}, {2, 2}, {3, 0}, {99, 0}}) {
    SCOPED_TRACE(c.given);
    ShownDialog shown(kThreePrograms, [&c](D& dialog) { dialog.SelectedIndex = c.given; });
    EXPECT_EQ(shown.view.State(D::cbxMapiProducts).items, kThreePrograms);
    EXPECT_EQ(shown.view.State(D::cbxMapiProducts).value, c.shown);
    shown.dialog.Clicked(D::btnOk);
    EXPECT_EQ(shown.dialog.SelectedIndex, c.shown);
  }
}

TEST(ConfigDialogRulesTest, OkTakesTheChoicesAndCancelLeavesTheFields) {
  // Both buttons follow the same edits, and every edit differs from the value the dialog was
  // given, so a field that is taken over or left alone can be told apart.
  for (const TControlId button : {D::btnOk, D::btnCancel}) {
    SCOPED_TRACE(button == D::btnOk ? "OK" : "Annuleren");
    ShownDialog shown(kThreePrograms, [](D& dialog) {
      dialog.RespondentIdText = "oud";
      dialog.RememberSettings = false;
      dialog.UseMapi = true;
    });
    shown.dialog.TextChanged(D::edtRespondentID, "nieuw");
    shown.dialog.CheckedChanged(D::chkRemember, true);
    shown.dialog.SelectionChanged(D::cbxMapiProducts, 2);
    // Reporting manual as chosen is enough for OK to turn UseMapi off; the event that switches
    // automatic off is not needed.
    shown.dialog.CheckedChanged(D::rbtManual, true);
    shown.dialog.Clicked(button);
    const bool ok = button == D::btnOk;
    EXPECT_EQ(shown.view.Closed(), ok ? mrOk : mrCancel);
    EXPECT_EQ(shown.dialog.Confirmed(), ok);
    EXPECT_EQ(shown.dialog.RespondentIdText, ok ? "nieuw" : "oud");
    EXPECT_EQ(shown.dialog.RememberSettings, ok);
    EXPECT_EQ(shown.dialog.UseMapi, !ok);
    // After cancel the index is still the -1 it had at the start, although the list on screen was
    // showing a program.
    EXPECT_EQ(shown.dialog.SelectedIndex, ok ? 2 : -1);
  }
}

TEST(ConfigDialogRulesTest, EscapeCancelsAndEveryCloseRestoresTheDirectory) {
  const ScratchDir start;
  const ScratchDir elsewhere;
  // Set before the dialog is made, so that start is the directory the dialog has to return to.
  const ScopedCurrentDir current(start.Path());
  ShownDialog shown(kThreePrograms);
  // Changes the directory while the dialog is open; closing has to undo this even when the dialog
  // is cancelled.
  ASSERT_TRUE(os::SetCurrentDirectory(elsewhere.Path()));
  shown.dialog.EscapePressed();
  EXPECT_EQ(shown.view.Closed(), mrCancel);
  EXPECT_FALSE(shown.dialog.Confirmed());
  EXPECT_EQ(os::GetCurrentDirectory(), start.Path());
}

TEST(ConfigDialogRulesTest, TheDisclaimerOpensAboveAndChangesNothing) {
  ShownDialog shown(kThreePrograms);
  // A copy, so that it keeps the earlier state to compare with after the click.
  const TControlState before = shown.view.State(D::cbxMapiProducts);
  shown.dialog.Clicked(D::btnDisclaim);
  // The disclaimer is opened as a child through the view, and this is the one call the click
  // makes.
  EXPECT_EQ(shown.view.calls, std::vector<std::string>{"child TDisclaimerDlg"});
  EXPECT_EQ(shown.view.State(D::cbxMapiProducts), before);
  EXPECT_FALSE(shown.view.Closed());
}

TEST(ConfigDialogRulesTest, HelpNamesTheControlByItsLabelAndIsItsDescription) {
  // Stands before the dialog so that the help box lands in the script, where its text and caption
  // can be read.
  const ScopedScriptedApplication application;
  ShownDialog shown(kThreePrograms);
  shown.dialog.HelpRequested(D::cbxMapiProducts);
  const std::vector<ScriptedApplication::Box> boxes = application->Boxes();
  // Asserted and not merely expected, because the next line takes the first box and needs one to
  // be there.
  ASSERT_EQ(boxes.size(), size_t{1});
  const ScriptedApplication::Box& box = boxes[0];
  EXPECT_NE(box.text.find("\"E-mailprogramma\""), std::string::npos) << box.text;
  EXPECT_EQ(box.caption, "Configureren beveiligen en verzenden");
  EXPECT_EQ(shown.view.State(D::cbxMapiProducts).accessibleName, "E-mailprogramma");
  // The description for assistive technology and the help box must be the same text, so the two
  // cannot drift apart.
  EXPECT_EQ(shown.view.State(D::cbxMapiProducts).accessibleDescription, box.text);
  // A label inside a group takes the group's topic.
  EXPECT_EQ(shown.dialog.HelpKeyOf(D::lblRespondentID), D::htRespondent);
  // The disclaimer button ends at the topic of the dialog as a whole, unlike the label above,
  // which finds one at its group.
  EXPECT_EQ(shown.dialog.HelpKeyOf(D::btnDisclaim), D::htDialog);
}

}  // namespace
}  // namespace sekuvo::test
