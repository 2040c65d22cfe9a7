// The main window on Qt: the main form's logic (ui/FMain.h) drawn by the Qt view, with its
// widgets under the design's names for those who drive the window (tests, the screenshots).
// The window borrows the task, which must outlive it. User-interface thread only.
#pragma once

#include "ui/FMain.h"
#include "ui/qt/QtForm.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sekuvo {

class TTask;

class TQtMainForm final : public TQtForm<TMainForm> {
 public:
  explicit TQtMainForm(TTask& task, QWidget* parent = nullptr);

  // Shows the window modally until it is closed; the modal result.
  int ShowModal() { return RunModal(); }

  QLabel* const imgSecure;
  QLabel* const imgLogo;
  QLabel* const lblZEB;
  QProgressBar* const prgSecure;
  QFrame* const stcSepLine;
  QLabel* const lblTo;
  QLineEdit* const edtTo;
  QLabel* const lblFileIn;
  QLineEdit* const edtFileIn;
  QLabel* const lblFileOut;
  QLineEdit* const edtFileOut;
  QLabel* const lblMessageId;
  QLineEdit* const edtMessageId;
  QPushButton* const btnConfig;
  QPushButton* const btnOpen;
  QPushButton* const btnSend;
  QPushButton* const btnClose;
};

}  // namespace sekuvo
