// The main window's logic: the user picks or drops the filled-in questionnaire, may configure
// the transport, presses the send (or save) button and reads the message number.
//
// All work is the task's; the form moves file names in and out, locks its controls while a task
// step runs (the task's OnBusy and OnDone), refuses to close meanwhile, and explains every control
// on request. While the questionnaire is secured the progress bar beside the office's name takes
// the focus and shows the percentage (the task's OnProgress), and "Annuleren" stops the securing
// and then ends the program as it always does, without sending. The form handles the window
// message 38690 for its own requests and takes dropped files through its TFileDrop.
//
// What each control shows follows from the stage the form is in (TMainStage) and the transport
// mode; MainControlStates gives that table, which the form applies on every change. The form
// borrows the task, which must outlive it; the task's events are connected for the form's life.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Application.h"
#include "ui/FileDrop.h"
#include "ui/Forms.h"

namespace sekuvo {

class TTask;

// The stages of the main window; each gives every control its state (MainControlRule).
enum class TMainStage : uint8_t {
  msChoose,    // nothing prepared: "Openen..." is the default button, the file fields editable
  msReady,     // a questionnaire chosen or validated: the send button is the default
  msBusy,      // a task step runs: every button locked, closing refused
  msSecuring,  // the securing runs: as busy, but "Annuleren" stops it and the progress shows
  msSent,      // handed over or saved: "Afsluiten" is the default and closes with OK
  msRetry,     // the transport failed: sending may be tried again; "Configureren..." is default
};

// What the form holds beside its stage that changes the controls.
struct TMainFlags {
  bool useMapi = true;       // mail mode: "Verzenden..." rather than "Opslaan als..."
  bool configuring = false;  // the configuration dialog is open: the four buttons are locked
  bool stopping = false;     // "Annuleren" stopped the securing: it is locked until that ends
};

// Enabled, read-only and visible of one control in one stage.
struct TControlRule {
  bool enabled = true;
  bool readOnly = false;
  bool visible = true;

  bool operator==(const TControlRule&) const = default;
};

// The table of the main window's rules: the state of control `id` in `stage`.
TControlRule MainControlRule(TMainStage stage, const TMainFlags& flags, TControlId id);
// The button Enter presses in `stage`, and where the focus goes when the stage begins.
TControlId MainDefaultButton(TMainStage stage);
TControlId MainFocusAfter(TMainStage stage);

class TMainForm final : public TForm, public TMessageReceiver, public TDropTargetControl {
 public:
  // The controls, in reading order (top to bottom, left to right), which is the tab order.
  enum TControl : TControlId {
    imgSecure,
    imgLogo,
    lblZEB,
    prgSecure,
    stcSepLine,
    lblTo,
    edtTo,
    lblFileIn,
    edtFileIn,
    lblFileOut,
    edtFileOut,
    lblMessageId,
    edtMessageId,
    btnConfig,
    btnOpen,
    btnSend,
    btnClose,
    kControlCount,
  };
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
  // failed before, validates it at once (so before a view is attached: Attach draws the result).
  explicit TMainForm(TTask& task);
  ~TMainForm() override;

  static const TFormSpec& FormSpec();

  // Events of the view (TForm's, and these).
  void Shown() override;
  void Clicked(TControlId id) override;
  // Refused while a task step runs (logged).
  bool CloseRequested() override;
  std::string HelpText(int helpKey) const override;
  TFileDrop* FileDropTarget() override { return dropTarget_.get(); }

  void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // A path dropped on the form (HandleFileDrop).
  void DragDrop(const TFileDropSource& source, int32_t x, int32_t y) override;
  void AcceptDrops(bool accept) override;

  // The task's OnBusy, OnDone and OnProgress.
  void SetBusy();
  void TaskDone(bool prepare, bool success);
  void ShowProgress(int percent);
  // The file chosen in the open dialog or dropped.
  void SelectFile(const std::string& fileName);
  void SendAndShow();

  TMainStage Stage() const { return stage_; }
  TFileDrop& DropTarget() { return *dropTarget_; }

 private:
  // Gives every control the state of the present stage; with `moveFocus` the focus goes where
  // the stage begins, otherwise it only leaves a control that cannot keep it.
  void ApplyStage(bool moveFocus);
  bool FormCloseQuery();
  void CloseForm(TModalResult result);
  void HandleFileDrop(const TFileDropSource& source);
  void btnOpenClick();
  void btnConfigClick();
  void btnSendClick();
  void btnCloseClick();
  void edtFileInClick();
  void ShowHelpText(const std::string& text) override;
  int EffectiveHelpKey(int helpKey) const override;
  std::string AccessibleName(TControlId id) const override;

  TTask& task_;
  TFileDialog dlgFileOpen_;
  std::unique_ptr<TFileDrop> dropTarget_;
  TMainStage stage_ = TMainStage::msChoose;
  bool configuring_ = false;
  // Annuleren was pressed while the questionnaire was secured: the window closes once it stopped.
  bool closeWhenStopped_ = false;
  bool shown_ = false;
  TModalResult closeResult_ = mrCancel;
};

}  // namespace sekuvo
