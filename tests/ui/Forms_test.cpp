// What every form's logic shares: names and descriptions for assistive technology, the help key
// of each control, where the focus goes when a control can no longer keep it, Escape, and a view
// that is asked to draw only what changed.
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/ui/support/RecordingView.h"

namespace sekuvo::test {
namespace {

using enum TControlKind;

// A small form: a labelled field, a group with a check box, a picture and two buttons.
enum : TControlId { lblName, edtName, grpBox, chkInside, imgDeco, btnGo, btnStop, kCount };

// Differs from the keys 2, 3 and 4 in the table, so a fallback to the form can be told from a
// control's own key.
constexpr int kFormKey = 1;

// The rows must stand in the order of the enum above, because TForm refuses a table whose ids do
// not match their positions. chkInside and btnStop deliberately have no help key: one has a group
// to fall back on, the other just the form.
constexpr std::array<TControlSpec, kCount> kRows{
    Row(lblName, "lblName", ckLabel, {8, 8, 60, 13}).Buddy(edtName),
    Row(edtName, "edtName", ckEdit, {8, 24, 200, 21}).Help(2).TabStop(),
    Row(grpBox, "grpBox", ckGroupBox, {8, 56, 200, 60}).Help(4),
    Row(chkInside, "chkInside", ckCheckBox, {8, 20, 180, 17}).In(grpBox).TabStop(),
    Row(imgDeco, "imgDeco", ckPicture, {220, 8, 26, 33}).Shows(TPicture::pcSecure),
    Row(btnGo, "btnGo", ckButton, {8, 130, 89, 25}).Help(3).TabStop(),
    Row(btnStop, "btnStop", ckButton, {110, 130, 89, 25}).TabStop(),
};

constexpr TFormSpec kSpec{.name = "TTestForm",
                          .clientWidth = 260,
                          .clientHeight = 170,
                          .fontHeight = 11,
                          .borderIcons = 0,
                          .stayOnTop = false,
                          .mainWindow = false,
                          .controls = kRows};

// Brings the table to life with captions, a default button and, if wanted, a cancel button. It
// writes down clicks instead of acting on them and makes the base class's setters public, so tests
// can call them directly.
class TestForm final : public TForm {
 public:
  explicit TestForm(bool withCancel = true) : TForm(kSpec, kFormKey) {
    SetCaption("Proef");
    FormCreate();
    SetText(lblName, "&Naam:");
    SetText(grpBox, "Groep:");
    SetText(chkInside, "&Binnen");
    SetText(btnGo, "&Verder");
    SetText(btnStop, "Stoppen");
    SetDefaultButton(btnGo);
    if (withCancel) SetCancelButton(btnStop);
  }

  // The text contains the key, so a description such as "help 2" shows which key it was made from.
  std::string HelpText(int key) const override { return "help " + std::to_string(key); }
  // Clicking closes nothing here, which lets the Escape tests tell a pressed cancel button from a
  // closed form.
  void Clicked(TControlId id) override { clicked.push_back(id); }

  using TForm::MoveFocus;
  using TForm::SetEnabled;
  using TForm::SetText;
  using TForm::SetVisible;

  std::vector<TControlId> clicked;
};

TEST(FormsTest, ControlsAreNamedAndDescribedAsTheUserSeesThem) {
  TestForm form;
  RecordingView view(form);
  struct Case {
    TControlId id;
    std::string name;
    std::string description;
  };
  for (const Case& c : std::vector<Case>{
           {edtName, "Naam", "help 2"},  // by its label, without "&" and ":"
           {lblName, "Naam", ""},
           {grpBox, "Groep", "help 4"},
           {chkInside, "Binnen", ""},  // the group's help is no description of its own
           {btnGo, "Verder", "help 3"},
           {btnStop, "Stoppen", ""},
           {imgDeco, "", ""},
       }) {
    SCOPED_TRACE(kRows[static_cast<size_t>(c.id)].name);
    // Read from the view and not the form, so the names and descriptions must have been worked out
    // and drawn by the time the view is attached.
    EXPECT_EQ(view.State(c.id).accessibleName, c.name);
    EXPECT_EQ(view.State(c.id).accessibleDescription, c.description);
  }
  EXPECT_TRUE(view.State(imgDeco).decorative);
  EXPECT_EQ(view.Caption(), "Proef");
}

TEST(FormsTest, ANameFollowsItsLabelsCaption) {
  TestForm form;
  RecordingView view(form);
  // The label's text is changed, but the name checked belongs to the edit field: the change has to
  // reach the buddy and be drawn there too.
  form.SetText(lblName, "&Volledige naam:");
  EXPECT_EQ(view.State(edtName).accessibleName, "Volledige naam");
}

TEST(FormsTest, HelpFallsBackToTheParentThenTheForm) {
  TestForm form;
  EXPECT_EQ(form.HelpKeyOf(edtName), 2);
  // chkInside has no key of its own and takes 4 from its group. imgDeco has neither a key nor a
  // parent, and kNoControl is no control at all, so both end at the form's key.
  EXPECT_EQ(form.HelpKeyOf(chkInside), 4);
  EXPECT_EQ(form.HelpKeyOf(imgDeco), kFormKey);
  EXPECT_EQ(form.HelpKeyOf(kNoControl), kFormKey);
}

TEST(FormsTest, TheFocusNeverStaysWhereItCannotBe) {
  struct Case {
    const char* what;
    TControlId focused;
    std::vector<TControlId> disabled;
    std::vector<TControlId> hidden;
    TControlId expected;
  };
  // Controls go one by one in the listed order, and the focus may move more than once. In the
  // third row edtName goes first and the focus moves to btnGo; then btnGo goes and the focus moves
  // on to chkInside, the first in the table that can still take it. btnStop, being the cancel
  // button, comes last.
  for (const Case& c : std::vector<Case>{
           {"to the default button", edtName, {edtName}, {}, btnGo},
           {"a hidden control counts as disabled", edtName, {}, {edtName}, btnGo},
           {"without the default, the first in reading order",
            edtName,
            {edtName, btnGo},
            {},
            chkInside},
           {"a control in a disabled group cannot keep it", chkInside, {grpBox}, {}, btnGo},
           {"the cancel button only when nothing else can",
            edtName,
            {edtName, chkInside, btnGo},
            {},
            btnStop},
           {"a control that can keep it keeps it", chkInside, {edtName}, {}, chkInside},
       }) {
    SCOPED_TRACE(c.what);
    TestForm form;
    RecordingView view(form);
    // The focus must be in place before anything is disabled, as it is the loss of the focused
    // control that sets off the move.
    form.MoveFocus(c.focused);
    for (const TControlId id : c.disabled) form.SetEnabled(id, false);
    for (const TControlId id : c.hidden) form.SetVisible(id, false);
    EXPECT_EQ(form.Focused(), c.expected);
    EXPECT_EQ(view.Focus(), c.expected);
  }
}

TEST(FormsTest, WithNothingLeftTheFocusIsNotMoved) {
  TestForm form;
  RecordingView view(form);
  form.MoveFocus(edtName);
  view.Clear();
  // edtName goes last on purpose. It keeps the focus while the others disappear, and when its turn
  // comes nothing is left to move to. Were it first, the focus would go to btnGo and the view
  // would record a call.
  for (const TControlId id : {chkInside, btnGo, btnStop, edtName}) form.SetEnabled(id, false);
  EXPECT_TRUE(view.calls.empty());
}

TEST(FormsTest, EscapePressesTheCancelButtonWhenItIsEnabled) {
  TestForm form;
  RecordingView view(form);
  form.EscapePressed();
  EXPECT_EQ(form.clicked, std::vector<TControlId>{btnStop});
  // With the cancel button disabled Escape does nothing: no second click is recorded, and the form
  // is not closed in its place either.
  form.SetEnabled(btnStop, false);
  form.EscapePressed();
  EXPECT_EQ(form.clicked, std::vector<TControlId>{btnStop});
  EXPECT_FALSE(view.Closed());
}

TEST(FormsTest, EscapeClosesAFormWithoutCancelButton) {
  // Without a cancel button there is nothing to press, so Escape closes the form itself with
  // mrCancel.
  TestForm form(false);
  RecordingView view(form);
  form.EscapePressed();
  EXPECT_TRUE(form.clicked.empty());
  EXPECT_EQ(view.Closed(), mrCancel);
}

TEST(FormsTest, OnlyAChangeIsDrawnAndTheUsersTextIsNotDrawnBack) {
  TestForm form;
  RecordingView view(form);
  // Attaching the view has already drawn the button, so later draws are counted from this number
  // and not from zero.
  const int draws = view.Draws(btnGo);
  // These two calls set what the button already has, enabled and "&Verder", so neither may cause a
  // draw.
  form.SetEnabled(btnGo, true);
  form.SetText(btnGo, "&Verder");
  EXPECT_EQ(view.Draws(btnGo), draws);
  form.SetEnabled(btnGo, false);
  EXPECT_EQ(view.Draws(btnGo), draws + 1);

  const int fieldDraws = view.Draws(edtName);
  // Reports typing that the view already shows. The form takes over the text but does not draw it
  // back.
  form.TextChanged(edtName, "Jansen");
  EXPECT_EQ(form.State(edtName).text, "Jansen");
  EXPECT_EQ(view.Draws(edtName), fieldDraws);
}

TEST(FormsTest, AttachingDrawsTheWholeForm) {
  TestForm form;
  // Changed while no view exists. The view attached next must get the present state in its first
  // and single draw of the button, not the state from the table.
  form.SetEnabled(btnGo, false);
  RecordingView view(form);
  for (const TControlSpec& row : kRows) EXPECT_EQ(view.Draws(row.id), 1) << row.name;
  EXPECT_FALSE(view.State(btnGo).enabled);
  EXPECT_EQ(view.DefaultButton(), btnGo);
}

// The row has id 3 but stands at position 0, the mismatch the form has to refuse.
constexpr std::array<TControlSpec, 1> kWrongRows{Row(3, "lblWrong", ckLabel, {0, 0, 10, 10})};
constexpr TFormSpec kWrongSpec{.name = "TWrong",
                               .clientWidth = 10,
                               .clientHeight = 10,
                               .fontHeight = 11,
                               .borderIcons = 0,
                               .stayOnTop = false,
                               .mainWindow = false,
                               .controls = kWrongRows};

// Exists just to hand the wrong table to TForm; the check is in the base constructor, so such a
// form never comes into being.
struct WrongForm : TForm {
  WrongForm() : TForm(kWrongSpec, 0) {}
  std::string HelpText(int) const override { return {}; }
};

TEST(FormsTest, AControlTableMustListItsRowsInOrder) {
  EXPECT_THROW(WrongForm{}, std::logic_error);
}

}  // namespace
}  // namespace sekuvo::test
