// The disclaimer window's logic: the program's disclaimer, its copyright line and the maker's
// web address, opened from the configuration dialog. Its texts are the numbered texts 65290 to
// 65295, so that a language module replaces them. User-interface thread only.
#pragma once

#include <string>

#include "ui/Forms.h"

namespace sekuvo {

class TDisclaimerDlg final : public TForm {
 public:
  // The controls, in reading order.
  enum TControl : TControlId {
    mmoDisclaimer,
    btnOK,
    kControlCount,
  };

  TDisclaimerDlg();

  static const TFormSpec& FormSpec();

  void Clicked(TControlId id) override;
  // The disclaimer has no help texts of its own.
  std::string HelpText(int /*helpKey*/) const override { return {}; }

  // The text box is named by the window's subject.
  std::string AccessibleName(TControlId id) const override;

  // The text as the window shows it: every carriage return starts a new line as a line feed
  // does (the box splits lines at both).
  static std::string DisclaimerText();
};

}  // namespace sekuvo
