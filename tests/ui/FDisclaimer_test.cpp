// The disclaimer's logic: its caption and text from the numbered texts, OK and every other way
// of closing.
#include "ui/FDisclaimer.h"

#include <gtest/gtest.h>

#include "tests/ui/support/RecordingView.h"

namespace sekuvo::test {
namespace {

using D = TDisclaimerDlg;

TEST(DisclaimerRulesTest, TheTextIsTheNumberedTextsWithEveryBreakALine) {
  D dialog;
  RecordingView view(dialog);
  EXPECT_EQ(view.Caption(), "Sekuvo - Copyright, aansprakelijkheid en licentie");
  const std::string& text = view.State(D::mmoDisclaimer).text;
  // The box holds bare line feeds: a carriage return left over from the numbered texts would fail
  // here.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("\n\nCopyright"), std::string::npos) << text;
  EXPECT_TRUE(view.State(D::mmoDisclaimer).readOnly);
  EXPECT_EQ(view.State(D::mmoDisclaimer).accessibleName,
            "Copyright, aansprakelijkheid en licentie");
  EXPECT_EQ(view.State(D::btnOK).text, "OK");
  EXPECT_EQ(view.DefaultButton(), D::btnOK);
}

TEST(DisclaimerRulesTest, OnlyOkClosesWithOk) {
  struct Case {
    const char* what;
    void (*act)(D&);
    TModalResult result;
  };
  for (const Case& c : std::vector<Case>{
           {"OK", [](D& dialog) { dialog.Clicked(D::btnOK); }, mrOk},
           {"Escape", [](D& dialog) { dialog.EscapePressed(); }, mrCancel},
       }) {
    SCOPED_TRACE(c.what);
    D dialog;
    RecordingView view(dialog);
    c.act(dialog);
    EXPECT_EQ(view.Closed(), c.result);
  }
  // No view is attached to this second dialog. It is asked directly, as for a close that passes
  // through neither OK nor Escape: closing is allowed, and the result is mrCancel, so it cannot be
  // taken for OK.
  D dialog;
  EXPECT_TRUE(dialog.CloseRequested());
  EXPECT_EQ(dialog.CloseResult(), mrCancel);
}

}  // namespace
}  // namespace sekuvo::test
