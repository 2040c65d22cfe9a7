// The main window's rules as a table: what each stage gives every control, which button Enter
// presses and where the focus goes when the stage begins.
#include "ui/FMain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sekuvo::test {
namespace {

using M = TMainForm;
using enum TMainStage;

const char* NameOf(TMainStage stage) {
  switch (stage) {
    case msChoose:
      return "choose";
    case msReady:
      return "ready";
    case msBusy:
      return "busy";
    case msSecuring:
      return "securing";
    case msSent:
      return "sent";
    case msRetry:
      return "retry";
  }
  return "?";
}

struct StageCase {
  TMainStage stage;
  TMainFlags flags;
  std::set<TControlId> enabledButtons;
  bool fileFieldsReadOnly;
  bool progressShown;
  TControlId defaultButton;  // kNoControl: the stage keeps the one it found
  TControlId focus;          // kNoControl: the focus only leaves what it cannot keep
};

TEST(MainFormRulesTest, EachStageGivesEveryControlItsState) {
  const TMainFlags plain{};
  const TMainFlags configuring{.configuring = true};
  const TMainFlags stopping{.stopping = true};
  for (const StageCase& c : std::vector<StageCase>{
           {msChoose,
            plain,
            {M::btnConfig, M::btnOpen, M::btnClose},
            false,
            false,
            M::btnOpen,
            M::btnOpen},
           {msReady,
            plain,
            {M::btnConfig, M::btnSend, M::btnClose},
            true,
            false,
            M::btnSend,
            M::btnSend},
           {msBusy, plain, {}, true, false, kNoControl, kNoControl},
           // The securing can be stopped, once.
           {msSecuring, plain, {M::btnClose}, true, true, kNoControl, M::prgSecure},
           {msSecuring, stopping, {}, true, true, kNoControl, M::prgSecure},
           {msSent, plain, {M::btnConfig, M::btnClose}, true, false, M::btnClose, M::edtMessageId},
           {msRetry,
            plain,
            {M::btnConfig, M::btnSend, M::btnClose},
            true,
            false,
            M::btnConfig,
            M::btnConfig},
           // While the configuration dialog is open the four buttons wait.
           {msChoose, configuring, {}, false, false, M::btnOpen, M::btnOpen},
           {msReady, configuring, {}, true, false, M::btnSend, M::btnSend},
       }) {
    SCOPED_TRACE(std::string(NameOf(c.stage)) + (c.flags.configuring ? ", configuring" : "") +
                 (c.flags.stopping ? ", stopping" : ""));
    for (const TControlId button : {M::btnConfig, M::btnOpen, M::btnSend, M::btnClose}) {
      EXPECT_EQ(MainControlRule(c.stage, c.flags, button).enabled,
                c.enabledButtons.contains(button))
          << "button " << button;
    }
    for (const TControlId field : {M::edtFileIn, M::edtFileOut}) {
      const TControlRule rule = MainControlRule(c.stage, c.flags, field);
      EXPECT_TRUE(rule.enabled);
      EXPECT_EQ(rule.readOnly, c.fileFieldsReadOnly) << "field " << field;
    }
    EXPECT_EQ(MainControlRule(c.stage, c.flags, M::prgSecure).visible, c.progressShown);
    EXPECT_EQ(MainDefaultButton(c.stage), c.defaultButton);
    EXPECT_EQ(MainFocusAfter(c.stage), c.focus);
  }
}

TEST(MainFormRulesTest, TheAddressAndTheNumberAreAlwaysReadOnly) {
  for (const TMainStage stage : {msChoose, msReady, msBusy, msSecuring, msSent, msRetry}) {
    SCOPED_TRACE(NameOf(stage));
    for (const TControlId field : {M::edtTo, M::edtMessageId}) {
      EXPECT_EQ(MainControlRule(stage, {}, field), (TControlRule{.readOnly = true}));
    }
    EXPECT_FALSE(MainControlRule(stage, {}, M::stcSepLine).enabled);
    EXPECT_EQ(MainControlRule(stage, {}, M::lblZEB), TControlRule{});
  }
}

TEST(MainFormRulesTest, TheTableIsInReadingOrder) {
  const TFormSpec& spec = TMainForm::FormSpec();
  ASSERT_EQ(spec.controls.size(), size_t{M::kControlCount});
  for (size_t i = 1; i < spec.controls.size(); ++i) {
    const TDesignRect& before = spec.controls[i - 1].place;
    const TDesignRect& place = spec.controls[i].place;
    // A row further down starts below the middle of the one before it; one on the same line
    // lies to its right.
    const bool below = place.top >= before.top + before.height / 2;
    const bool right = place.top < before.top + before.height && place.left > before.left;
    EXPECT_TRUE(below || right) << spec.controls[i].name << " after " << spec.controls[i - 1].name;
  }
}

}  // namespace
}  // namespace sekuvo::test
