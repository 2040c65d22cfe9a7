// The main window of an interactive run: the user picks or drops the filled-in questionnaire,
// may configure the transport, presses the send (or save) button and reads the message number.
//
// All work is the task's; the window moves file names in and out, locks its controls while a
// task step runs (the task's OnBusy and OnDone), refuses to close meanwhile, and explains every
// control on request (F1, the title bar's help button, Shift+F1 for the window). While the
// questionnaire is secured the window keeps painting, shows the progress (the task's OnProgress)
// beside the office's name, and "Annuleren" stops the securing and then ends the program as it
// always does, without sending. It handles the window message 38690
// for its own requests and takes dropped files through its TFileDrop. The window borrows the
// task, which must outlive it. User-interface thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Application.h"
#include "ui/qt/QtFileDrop.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sekuvo {

class TTask;

class TMainForm final : public QDialog, public TMessageReceiver, public TDropTargetControl {
 public:
  // The help keys of the form and its controls; the send and close buttons have a second text
  // for file mode and for their cancel caption.
  enum THelpKey : int {
    hkForm = 1,
    hkTo,
    hkFileIn,
    hkFileOut,
    hkMessageId,
    hkConfig,
    hkOpen,
    hkSend,
    hkSendFileMode,
    hkClose,
    hkCloseCancel,
  };
  // The form's own requests, the WParam of the message 38690.
  enum TRequest : uintptr_t {
    rqClose = 1,
    rqShowLastError = 2,
    rqShowUsage = 3,
    rqSend = 5,
  };

  // Creates the form for `task` and, when the task knows a questionnaire and no quiet attempt
  // failed before, validates it at once.
  explicit TMainForm(TTask& task, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Shows the form modally until it is closed; the modal result.
  int ShowModal() { return exec(); }

  void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // A path dropped on the form (HandleFileDrop).
  void DragDrop(const TFileDropSource& source, int32_t x, int32_t y) override;

  // The task's OnBusy and OnDone.
  void SetBusy();
  void TaskDone(bool prepare, bool success);
  void ShowProgress(int percent);
  void SelectFile(const std::string& fileName);
  void SetDefaultButton(QPushButton* button);
  void FocusDefaultButton(QPushButton* button);
  void UpdateSendCaption();
  std::string GetHelpText(int helpKey) const;
  void SendAndShow();

  // A task step runs; closing is refused.
  bool Busy() const { return busy_; }
  TFileDrop& DropTarget() { return *dropTarget_; }

  QLabel* const lblFileIn;
  QLineEdit* const edtFileIn;
  QPushButton* const btnClose;
  QPushButton* const btnSend;
  QLabel* const imgSecure;
  QPushButton* const btnOpen;
  QLabel* const lblZEB;
  QLineEdit* const edtTo;
  QLabel* const lblMessageId;
  QLineEdit* const edtMessageId;
  QLabel* const lblTo;
  QPushButton* const btnConfig;
  QFrame* const stcSepLine;
  QLabel* const imgLogo;
  QLineEdit* const edtFileOut;
  QLabel* const lblFileOut;
  QProgressBar* const prgSecure;

 public:
  // Every way of closing asks FormCloseQuery first; Escape presses the close button.
  void done(int result) override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut();
  void FormCreate();
  bool FormCloseQuery();
  void FormHelp(int helpKey);
  void HandleFileDrop(const TFileDropSource& source);
  void btnOpenClick();
  void btnConfigClick();
  void btnSendClick();
  void edtFileInClick();
  void btnCloseClick();
  void SetFileEditsReadOnly(bool readOnly);

  TTask& task_;
  std::string caption_;
  TFileDialog dlgFileOpen_;
  std::unique_ptr<TFileDrop> dropTarget_;
  bool cursorSaved_ = false;
  bool busy_ = false;
  // Annuleren was pressed while the questionnaire was secured: the window closes once it stopped.
  bool closeWhenStopped_ = false;
  bool shown_ = false;
  int closeResult_ = QDialog::Rejected;
};

}  // namespace sekuvo
