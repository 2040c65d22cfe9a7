/*
 * Runs the main window as a small state machine around a borrowed task. User actions call the
 * task, the task's events set the stage, and ApplyStage turns stage and flags into the state of
 * every control through MainControlRule. Stage and locks have to be in place before messages are
 * processed, because ProcessMessages can bring in further clicks while a task step is still on the
 * stack. For the same reason a close wanted during the securing is only noted, and carried out
 * after the send call has returned.
 */
#include "ui/FMain.h"

#include <array>

#include "os/System.h"
#include "platform/MultLang.h"
#include "platform/SKVUtil.h"
#include "platform/SysPaths.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "task/FTask.h"
#include "task/SKVLog.h"
#include "task/SKVTask.h"
#include "ui/EventGuard.h"
#include "ui/WindowTexts.h"

namespace sekuvo {
namespace {

using enum TControlKind;
using M = TMainForm;

constexpr int kMaxAddressLength = 80;
// The message number is shown behind the program's name.
constexpr const char* kMessageIdPrefix = "Sekuvo - ";

// Fills only the key of the caption source and leaves the text number at 0; the caption is then
// found by a window text key instead of a numbered resource.
constexpr TCaptionSource Window(const char* key) { return {0, key}; }

// The design of the window, in reading order. The progress bar has the place beside the
// office's name that is free while nothing is secured.
constexpr std::array<TControlSpec, M::kControlCount> kControls{
    Row(M::imgSecure, "imgSecure", ckPicture, {16, 16, 26, 33}).Shows(TPicture::pcSecure),
    Row(M::imgLogo, "imgLogo", ckPicture, {40, 8, 41, 41}).Shows(TPicture::pcLogo),
    Row(M::lblZEB, "lblZEB", ckLabel, {96, 16, 161, 13})
        .Caption(Window("TMainForm.lblZEB.Caption")),
    Row(M::prgSecure, "prgSecure", ckProgressBar, {267, 18, 150, 17}).TabStop(),
    Row(M::stcSepLine, "stcSepLine", ckSeparator, {0, 56, 433, 2}),
    Row(M::lblTo, "lblTo", ckLabel, {16, 64, 95, 13})
        .Buddy(M::edtTo)
        .Caption(Window("TMainForm.lblTo.Caption")),
    Row(M::edtTo, "edtTo", ckEdit, {16, 88, 401, 21})
        .Help(M::hkTo)
        .MaxLength(kMaxAddressLength)
        .TabStop(),
    Row(M::lblFileIn, "lblFileIn", ckLabel, {16, 120, 172, 13})
        .Buddy(M::edtFileIn)
        .Caption(Window("TMainForm.lblFileIn.Caption")),
    Row(M::edtFileIn, "edtFileIn", ckEdit, {16, 144, 401, 21}).Help(M::hkFileIn).TabStop(),
    Row(M::lblFileOut, "lblFileOut", ckLabel, {16, 176, 278, 13})
        .Buddy(M::edtFileOut)
        .Caption(Window("TMainForm.lblFileOut.Caption")),
    Row(M::edtFileOut, "edtFileOut", ckEdit, {16, 200, 401, 21}).Help(M::hkFileOut).TabStop(),
    Row(M::lblMessageId, "lblMessageId", ckLabel, {16, 232, 130, 13})
        .Buddy(M::edtMessageId)
        .Caption(Window("TMainForm.lblMessageId.Caption")),
    Row(M::edtMessageId, "edtMessageId", ckEdit, {16, 256, 401, 21}).Help(M::hkMessageId).TabStop(),
    Row(M::btnConfig, "btnConfig", ckButton, {16, 288, 89, 25})
        .Caption(Window("TMainForm.btnConfig.Caption"))
        .Help(M::hkConfig)
        .TabStop(),
    Row(M::btnOpen, "btnOpen", ckButton, {120, 288, 89, 25})
        .Caption(Window("TMainForm.btnOpen.Caption"))
        .Help(M::hkOpen)
        .TabStop(),
    Row(M::btnSend, "btnSend", ckButton, {224, 288, 89, 25}).Help(M::hkSend).TabStop(),
    Row(M::btnClose, "btnClose", ckButton, {328, 288, 89, 25})
        .Caption(Window("TMainForm.btnClose.Caption"))
        .Help(M::hkClose)
        .TabStop(),
};

// The separator row is 433 wide against a client width of 431, so the line reaches both edges of
// the window.
constexpr TFormSpec kForm{
    .name = "TMainForm",
    .clientWidth = 431,
    .clientHeight = 322,
    .fontHeight = 11,
    .borderIcons =
        static_cast<uint8_t>(TBorderIcon::biSystemMenu) | static_cast<uint8_t>(TBorderIcon::biHelp),
    .stayOnTop = false,
    .mainWindow = true,
    .controls = kControls,
};

std::string Text(const char* key) { return WindowText(key); }
std::string Stripped(const char* key) { return StripAccelerator(Text(key)); }

bool Locked(TMainStage stage) {
  return stage == TMainStage::msBusy || stage == TMainStage::msSecuring;
}

}  // namespace

// Pure function of its arguments, so the whole table can be checked without a window. A control
// without a case gets the defaults of TControlRule: enabled, editable, visible.
TControlRule MainControlRule(TMainStage stage, const TMainFlags& flags, TControlId id) {
  using enum TMainStage;
  // Example: in msSecuring this is false, so configure, open and send are locked, while the close
  // button has its own rule below and stays enabled until `stopping` is set. With the
  // configuration dialog open in msReady all four buttons are locked.
  const bool buttonsFree = !Locked(stage) && !flags.configuring;
  switch (id) {
    case M::btnConfig:
      return {.enabled = buttonsFree};
    case M::btnOpen:
      return {.enabled = buttonsFree && stage == msChoose};
    case M::btnSend:
      return {.enabled = buttonsFree && (stage == msReady || stage == msRetry)};
    case M::btnClose:
      return {.enabled =
                  !flags.configuring && (stage == msSecuring ? !flags.stopping : stage != msBusy)};
    case M::edtFileIn:
    case M::edtFileOut:
      // Names can be typed only before a questionnaire is prepared; from msReady on the fields are
      // read-only, so the names cannot change by typing between preparing and sending.
      return {.readOnly = stage != msChoose};
    case M::edtTo:
    case M::edtMessageId:
      return {.readOnly = true};
    case M::prgSecure:
      return {.visible = stage == msSecuring};
    case M::stcSepLine:
      // A line that takes no input.
      return {.enabled = false};
    default:
      return {};
  }
}

TControlId MainDefaultButton(TMainStage stage) {
  switch (stage) {
    case TMainStage::msChoose:
      return M::btnOpen;
    case TMainStage::msReady:
      return M::btnSend;
    case TMainStage::msSent:
      return M::btnClose;
    case TMainStage::msRetry:
      return M::btnConfig;
    default:
      return kNoControl;  // the stage keeps the one it found
  }
}

// Stages without a place of their own follow the default button. For msBusy that gives kNoControl,
// and the callers then leave the focus where it is.
TControlId MainFocusAfter(TMainStage stage) {
  switch (stage) {
    case TMainStage::msSecuring:
      return M::prgSecure;
    case TMainStage::msSent:
      return M::edtMessageId;
    default:
      return MainDefaultButton(stage);
  }
}

const TFormSpec& TMainForm::FormSpec() { return kForm; }

TMainForm::TMainForm(TTask& task) : TForm(kForm, hkForm), task_(task) {
  SetCaption(LoadResString(kSTitle));
  // Takes the caption set just above, so the two calls must keep this order.
  Application().SetTitle(Caption());
  dlgFileOpen_.title = Text("TMainForm.dlgFileOpen.Title");
  dlgFileOpen_.filter = Text("TMainForm.dlgFileOpen.Filter");
  dlgFileOpen_.options =
      OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS;
  SetCancelButton(btnClose);

  dropTarget_ = std::make_unique<TFileDrop>(this);
  dropTarget_->DropTypes = fdtBoth;
  dropTarget_->MaxFiles = 1;

  // Connected before the validation at the end of this constructor, so that the events of that
  // first step already reach the form.
  task_.OnBusy = [this] { SetBusy(); };
  task_.OnDone = [this](bool prepare, bool success) { TaskDone(prepare, success); };
  task_.OnProgress = [this](int percent) { ShowProgress(percent); };

  FormCreate();
  SetText(edtTo, task_.Parameters().AddressRecipient);
  SetText(edtFileIn, task_.GetFileToSecure());
  SetText(edtFileOut, task_.GetExportFile());
  // Puts the controls into the msChoose state without moving the focus; the first focus is set in
  // Shown, by which time the validation below may have changed the stage.
  ApplyStage(false);

  if (!task_.QuietAttemptFailed && !task_.GetFileToSecure().empty()) {
    task_.Parameters().Seed2 = TTaskParameters::NewSeed();
    Application().ProcessMessages();
    // The error is posted, not shown here: the request reaches ShowLastError through HandleMessage
    // when the message is handled, instead of opening a box from inside the constructor.
    if (!task_.Validate()) Application().PostMessage(*this, WM_TASKSTAGE, rqShowLastError, 0);
  }
}

TMainForm::~TMainForm() {
  // The task outlives the form; its events must not reach a form that is gone.
  task_.OnBusy = nullptr;
  task_.OnDone = nullptr;
  task_.OnProgress = nullptr;
}

// Safe to repeat: everything is worked out afresh from stage_, the two flags and the transport
// mode. Whoever changes one of these must call it afterwards, or the controls keep showing the old
// state.
void TMainForm::ApplyStage(bool moveFocus) {
  const TMainFlags flags{.useMapi = task_.Parameters().UseMapi,
                         .configuring = configuring_,
                         .stopping = closeWhenStopped_};
  // Lives until the function returns, so it spans both the control updates and the focus move at
  // the end.
  const TFocusHold hold(*this);
  if (const TControlId button = MainDefaultButton(stage_); button != kNoControl) {
    SetDefaultButton(button);
  }
  // Overwrites enabled, readOnly and visible of every control in the table. A value set elsewhere
  // is lost at the next call, so a new condition belongs in MainControlRule.
  for (const TControlSpec& control : kControls) {
    const TControlRule rule = MainControlRule(stage_, flags, control.id);
    Update(control.id, [&rule](TControlState& state) {
      state.enabled = rule.enabled;
      state.readOnly = rule.readOnly;
      state.visible = rule.visible;
    });
  }
  // The row of the send button in kControls has no caption; it gets its first one here.
  SetText(btnSend,
          Text(flags.useMapi ? "TMainForm.btnSend.Caption" : "TMainForm.btnSend.SaveCaption"));
  // EffectiveHelpKey compares this caption to choose the help text of the close button, so a
  // change of the captions here must be followed there.
  SetText(btnClose, Text(stage_ == TMainStage::msSent ? "TMainForm.btnClose.DoneCaption"
                                                      : "TMainForm.btnClose.Caption"));
  if (const TControlId target = MainFocusAfter(stage_); moveFocus && target != kNoControl) {
    MoveFocus(target);
  }
}

void TMainForm::Shown() {
  // Only the first call sets the focus; a later one must not take it away from the control the
  // user is in.
  if (shown_) return;
  shown_ = true;
  if (const TControlId target = MainFocusAfter(stage_); target != kNoControl) MoveFocus(target);
}

void TMainForm::SetBusy() {
  // The task must already report Securing() when it raises OnBusy, since this is the only place
  // where msSecuring is chosen over msBusy.
  stage_ = task_.Securing() ? TMainStage::msSecuring : TMainStage::msBusy;
  // Reset before ApplyStage makes the bar visible, so that it does not appear with the percentage
  // of an earlier run.
  SetValue(prgSecure, 0);
  dropTarget_->SetEnabled(false);
  TForm::SetBusy(true);
  ApplyStage(true);
  // Comes last: whatever is handled here, a click on the close button for instance, already finds
  // the new stage and its locks.
  Application().ProcessMessages();
}

void TMainForm::ShowProgress(int percent) { SetValue(prgSecure, percent); }

void TMainForm::TaskDone(bool prepare, bool success) {
  using enum TMainStage;
  // `prepare` tells which step ended. Preparing leads to msReady, or back to msChoose on failure;
  // sending leads to msSent, or to msRetry, where the send button stays enabled.
  stage_ = prepare ? (success ? msReady : msChoose) : (success ? msSent : msRetry);
  // A prepared transport may have changed the close button; only a finished one closes with OK.
  closeResult_ = stage_ == msSent ? mrOk : mrCancel;
  // Must come before the CloseForm at the end, whose FormCloseQuery refuses as long as Busy() is
  // true.
  TForm::SetBusy(false);
  // Drops are taken only while a file can still be chosen, the same stage in which the open button
  // is enabled.
  dropTarget_->SetEnabled(stage_ == msChoose);
  ApplyStage(true);
  Application().ProcessMessages();
  // A stop requested from outside (a signal) closes the window once its step is over, which
  // a close asked for during the step could not.
  if (os::StopRequested()) CloseForm(mrCancel);
}

// Reports the result through TaskDone itself, as if a preparing step had ended. The field is
// filled from the task, not from the argument, so it shows the name as the task holds it. On an
// Exception the field keeps its old text, no message is shown from here and the stage falls back
// to msChoose.
void TMainForm::SelectFile(const std::string& fileName) {
  try {
    task_.SetFileToSecure(fileName);
    SetText(edtFileIn, task_.GetFileToSecure());
    TaskDone(true, true);
  } catch (const Exception&) {
    TaskDone(true, false);
  }
}

void TMainForm::Clicked(TControlId id) {
  switch (id) {
    case btnOpen:
      RunGuarded([this] { btnOpenClick(); });
      break;
    case btnConfig:
      RunGuarded([this] { btnConfigClick(); });
      break;
    case btnSend:
      RunGuarded([this] { btnSendClick(); });
      break;
    case btnClose:
      btnCloseClick();
      break;
    case edtFileIn:
    case edtFileOut:
      edtFileInClick();
      break;
    default:
      break;
  }
}

void TMainForm::btnOpenClick() {
  // The dialog starts at the file named in the field; with an empty field the long-name lookup is
  // skipped and the dialog gets an empty name.
  std::string fileName = State(edtFileIn).text;
  if (!fileName.empty()) {
    try {
      fileName = SysGetLongPathName(fileName);
    } catch (const Exception&) {
      // The text as it stands is the dialog's start.
    }
  }
  dlgFileOpen_.fileName = fileName;
  // The dialog hands the choice back in dlgFileOpen_.fileName. When it returns false, field and
  // stage stay as they were.
  if (Application().ExecuteOpenDialog(dlgFileOpen_)) SelectFile(dlgFileOpen_.fileName);
}

void TMainForm::DragDrop(const TFileDropSource& source, int32_t, int32_t) {
  RunGuarded([this, &source] { HandleFileDrop(source); });
}

void TMainForm::AcceptDrops(bool accept) { SetAcceptDrops(accept); }

void TMainForm::HandleFileDrop(const TFileDropSource& source) {
  // The button's state stands for the rule: it is enabled only in msChoose with no configuration
  // dialog open. The drop target itself is switched by stage alone, so this check is what refuses
  // a drop during configuration. Directories are ignored.
  if (State(btnOpen).enabled && (source.Attr & faDirectory) == 0) {
    WriteLogLine(TLogLevel::Info, "File was dropped on window");
    SelectFile(source.FileName);
  }
  if (View() != nullptr) View()->BringToFront();
}

void TMainForm::btnSendClick() {
  SendAndShow();
  // Set by btnCloseClick when the securing was stopped while SendAndShow was still running.
  // Closing has to wait until here, because during the step FormCloseQuery would have refused it.
  if (closeWhenStopped_) CloseForm(mrCancel);
}

void TMainForm::btnCloseClick() {
  // While the securing runs the button only asks it to stop; the window stays open and
  // btnSendClick closes it later. In other stages it closes at once with closeResult_, which is
  // mrOk only after a finished sending.
  if (Busy() && task_.Securing()) {
    WriteLogLine(TLogLevel::Info, "Securing stopped from the window");
    closeWhenStopped_ = true;
    // Locks the close button through the `stopping` flag before the task is told to cancel, so a
    // second press cannot ask again.
    ApplyStage(false);
    task_.CancelSecure();
    return;
  }
  CloseForm(closeResult_);
}

void TMainForm::CloseForm(TModalResult result) {
  if (FormCloseQuery()) Close(result);
}

void TMainForm::SendAndShow() {
  // Cleared first, so that a failed attempt does not leave the number of an earlier message on
  // display.
  SetText(edtMessageId, {});
  try {
    task_.SetFileToSecure(State(edtFileIn).text);
  } catch (const Exception& error) {
    // The questionnaire went away after it was chosen: say so, and let another be chosen.
    task_.ShowInfo(error.Message());
    TaskDone(true, false);
    return;
  }
  SetText(edtFileIn, task_.GetFileToSecure());
  const bool fileMode = !task_.Parameters().UseMapi;
  // The output name counts only in file mode, and an empty field leaves the task's export file as
  // it is. The field is then rewritten with the name the task holds.
  if (fileMode && !State(edtFileOut).text.empty()) {
    task_.SetExportFile(State(edtFileOut).text);
    SetText(edtFileOut, task_.GetExportFile());
  }
  const bool sent = task_.SecureAndSend();
  Application().ProcessMessages();
  if (View() != nullptr) View()->BringToFront();
  // After a failure the message number stays empty and the output field keeps its text.
  if (!sent) return;
  // A message number of 4711 is shown as "Sekuvo - 4711".
  SetText(edtMessageId, kMessageIdPrefix + task_.Parameters().MessageNumber);
  // The file the mail program received, or the one the user saved to in the save dialog.
  SetText(edtFileOut, fileMode ? task_.GetExportFile() : task_.SentFileName());
}

void TMainForm::btnConfigClick() {
  // Remembered before ApplyStage, which disables all four buttons and may so move the focus off
  // the one just pressed.
  const TControlId focused = Focused();
  configuring_ = true;
  ApplyStage(false);
  Application().ProcessMessages();
  struct TUnlock {
    TMainForm& form;
    TControlId focus;
    // Runs on return and on an exception alike, so the buttons cannot stay locked; with an
    // exception it runs before RunGuarded shows the error. The flag is cleared first because
    // ApplyStage reads it, and the focus comes last because its control must be enabled again.
    ~TUnlock() {
      form.configuring_ = false;
      form.ApplyStage(false);
      form.MoveFocus(focus);
    }
  } unlock{*this, focused};
  // A new mode shows in the send button's caption, which follows the task's parameters.
  task_.Configure();
}

// A click in either file field gives the task a new Seed2, as the constructor does before it
// validates.
void TMainForm::edtFileInClick() { task_.Parameters().Seed2 = TTaskParameters::NewSeed(); }

// The one gate for closing, used by CloseForm for the form's own closes and by CloseRequested for
// those from the view.
bool TMainForm::FormCloseQuery() {
  if (!Busy()) return true;
  WriteLogLine(TLogLevel::Info, "Form Close request denied: still busy");
  return false;
}

bool TMainForm::CloseRequested() { return FormCloseQuery(); }

void TMainForm::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  if (message != WM_TASKSTAGE) return;
  RunGuarded([this, wParam] {
    switch (wParam) {
      case rqClose:
        CloseForm(mrCancel);
        break;
      case rqShowLastError:
        task_.ShowLastError();
        break;
      case rqShowUsage:
        task_.ShowUsage();
        break;
      case rqSend:
        // Asks only whether a step is running, not which stage the form is in, so a posted request
        // does not depend on the send button being enabled.
        if (!Busy()) btnSendClick();
        break;
      default:
        break;
    }
  });
}

// Swaps a control's fixed help key for the variant that fits its present caption. In file mode
// hkSend becomes hkSendFileMode, and hkClose becomes hkCloseCancel in every stage but msSent,
// where the caption differs.
int TMainForm::EffectiveHelpKey(int helpKey) const {
  if (helpKey == hkSend && !task_.Parameters().UseMapi) return hkSendFileMode;
  if (helpKey == hkClose && State(btnClose).text == Text("TMainForm.btnClose.Caption")) {
    return hkCloseCancel;
  }
  return helpKey;
}

std::string TMainForm::HelpText(int helpKey) const {
  const auto text = [](const char* key, std::initializer_list<FormatArg> captions) {
    return Format(Text(key), captions);
  };
  // Reads the caption the control has now. The send and close cases use Stripped on the text keys
  // instead, since their help names both captions and the button shows just one at a time.
  const auto stripped = [this](TControlId id) { return StripAccelerator(State(id).text); };
  switch (helpKey) {
    case hkForm:
      return text("TMainForm.HelpText", {StripAccelerator(Caption())});
    case hkTo:
      return text("TMainForm.edtTo.HelpText", {stripped(lblTo)});
    case hkFileIn:
      return text("TMainForm.edtFileIn.HelpText", {stripped(lblFileIn)});
    case hkFileOut:
      return text("TMainForm.edtFileOut.HelpText", {stripped(lblFileOut)});
    case hkMessageId:
      return text("TMainForm.edtMessageId.HelpText", {stripped(lblMessageId)});
    case hkConfig:
      return text("TMainForm.btnConfig.HelpText", {stripped(btnConfig)});
    case hkOpen:
      return text("TMainForm.btnOpen.HelpText", {stripped(btnOpen)});
    case hkSend:
      return text("TMainForm.btnSend.HelpText",
                  {Stripped("TMainForm.btnSend.Caption"), Stripped("TMainForm.btnSend.SaveCaption"),
                   StripAccelerator(LoadResString(kSConfigManual))});
    case hkSendFileMode:
      return text("TMainForm.btnSend.SaveHelpText",
                  {Stripped("TMainForm.btnSend.SaveCaption"), Stripped("TMainForm.btnSend.Caption"),
                   StripAccelerator(LoadResString(kSConfigAuto))});
    case hkClose:
      return text("TMainForm.btnClose.HelpText", {Stripped("TMainForm.btnClose.DoneCaption")});
    case hkCloseCancel:
      return text(
          "TMainForm.btnClose.CancelHelpText",
          {Stripped("TMainForm.btnClose.Caption"), Stripped("TMainForm.btnClose.DoneCaption")});
    default:
      return {};
  }
}

void TMainForm::ShowHelpText(const std::string& text) { task_.ShowInfo(text); }

std::string TMainForm::AccessibleName(TControlId id) const {
  // The bar takes the focus during the securing but has neither a caption nor a buddy label in
  // kControls, so its name comes from a text of its own.
  if (id == prgSecure) return LoadResString(kSProgressName);
  return TForm::AccessibleName(id);
}

}  // namespace sekuvo
