// The disclaimer window: the program's disclaimer, its copyright line and the maker's web
// address, opened from the configuration dialog. Its texts are the numbered texts 65290 to
// 65295, so that a language module replaces them. User-interface thread only.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace sekuvo {

class TDisclaimerDlg final : public QDialog {
 public:
  // `owner` is the window the disclaimer belongs to; none for the application.
  explicit TDisclaimerDlg(QWidget* owner = nullptr);

  // Shows the window modally; true when it was closed with OK.
  bool ShowDisclaimer();

  QPlainTextEdit* const mmoDisclaimer;
  QPushButton* const btnOK;

 private:
  void FormCreate();
};

}  // namespace sekuvo
