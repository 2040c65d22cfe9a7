// The disclaimer window on Qt: the disclaimer's logic (ui/FDisclaimer.h) drawn by the Qt view.
// User-interface thread only.
#pragma once

#include "ui/FDisclaimer.h"
#include "ui/qt/QtForm.h"

class QPlainTextEdit;
class QPushButton;

namespace sekuvo {

class TQtDisclaimerDlg final : public TQtForm<TDisclaimerDlg> {
 public:
  // `owner` is the window the disclaimer belongs to; none for the application.
  explicit TQtDisclaimerDlg(QWidget* owner = nullptr);

  // Shows the window modally; true when it was closed with OK.
  bool ShowDisclaimer() { return RunModal() == mrOk; }

  QPlainTextEdit* const mmoDisclaimer;
  QPushButton* const btnOK;
};

}  // namespace sekuvo
