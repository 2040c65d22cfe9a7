#include "ui/qt/QtMainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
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
#include "ui/qt/Controls.h"
#include "ui/qt/DesignScale.h"
#include "ui/qt/FormHelp.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo {
namespace {

constexpr int kMaxAddressLength = 80;
// The message number is shown behind the program's name.
constexpr const char* kMessageIdPrefix = "Sekuvo - ";

std::string Text(const char* key) { return WindowText(key); }
std::string Stripped(const char* key) { return StripAccelerator(Text(key)); }
std::string Stripped(const QString& caption) { return StripAccelerator(FromQString(caption)); }

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Remembers which of some buttons are enabled and gives the states back when it goes.
class TEnabledStates {
 public:
  explicit TEnabledStates(std::array<QPushButton*, 4> buttons) : buttons_(buttons) {
    for (size_t i = 0; i < buttons_.size(); ++i) enabled_[i] = buttons_[i]->isEnabled();
  }
  ~TEnabledStates() {
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setEnabled(enabled_[i]);
  }
  TEnabledStates(const TEnabledStates&) = delete;
  TEnabledStates& operator=(const TEnabledStates&) = delete;

 private:
  std::array<QPushButton*, 4> buttons_;
  std::array<bool, 4> enabled_{};
};

}  // namespace

TMainForm::TMainForm(TTask& task, QWidget* parent)
    : QDialog(parent),
      lblFileIn(Named(new QLabel(this), "lblFileIn")),
      edtFileIn(Named(new QLineEdit(this), "edtFileIn")),
      btnClose(Named(new QPushButton(this), "btnClose")),
      btnSend(Named(new QPushButton(this), "btnSend")),
      imgSecure(Named(new QLabel(this), "imgSecure")),
      btnOpen(Named(new QPushButton(this), "btnOpen")),
      lblZEB(Named(new QLabel(this), "lblZEB")),
      edtTo(Named(new QLineEdit(this), "edtTo")),
      lblMessageId(Named(new QLabel(this), "lblMessageId")),
      edtMessageId(Named(new QLineEdit(this), "edtMessageId")),
      lblTo(Named(new QLabel(this), "lblTo")),
      btnConfig(Named(new QPushButton(this), "btnConfig")),
      stcSepLine(Named(new QFrame(this), "stcSepLine")),
      imgLogo(Named(new QLabel(this), "imgLogo")),
      edtFileOut(Named(new QLineEdit(this), "edtFileOut")),
      lblFileOut(Named(new QLabel(this), "lblFileOut")),
      prgSecure(Named(new QProgressBar(this), "prgSecure")),
      task_(task) {
  setObjectName("TMainForm");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  LayOut();
  FormCreate();
}

TMainForm::~TMainForm() {
  // The task outlives the form; its events must not reach a form that is gone.
  task_.OnBusy = nullptr;
  task_.OnDone = nullptr;
  task_.OnProgress = nullptr;
  if (cursorSaved_) QApplication::restoreOverrideCursor();
}

void TMainForm::LayOut() {
  const TDesignScale scale(*this);
  imgSecure->setPixmap(SecurePicture());
  imgSecure->setFixedSize(scale.Size(26, 33));
  imgSecure->setAlignment(Qt::AlignCenter);
  imgLogo->setPixmap(
      LogoPicture().scaled(scale.Size(41, 41), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  imgLogo->setFixedSize(scale.Size(41, 41));
  // A thin line in the colour of button text; it takes no input.
  stcSepLine->setFrameStyle(QFrame::HLine | QFrame::Plain);
  stcSepLine->setForegroundRole(QPalette::ButtonText);
  stcSepLine->setFocusPolicy(Qt::NoFocus);
  lblZEB->setBuddy(edtTo);
  lblTo->setBuddy(edtTo);
  lblFileIn->setBuddy(edtFileIn);
  lblFileOut->setBuddy(edtFileOut);
  lblMessageId->setBuddy(edtMessageId);
  for (QLineEdit* edit : {edtTo, edtFileIn, edtFileOut, edtMessageId}) {
    edit->setMinimumWidth(scale.X(401));
    // Files dropped on an edit are the form's.
    edit->setAcceptDrops(false);
  }
  for (QPushButton* button : {btnConfig, btnOpen, btnSend, btnClose}) {
    button->setMinimumSize(scale.Size(89, 25));
  }
  // Shown only while the questionnaire is secured; its place stays free meanwhile.
  prgSecure->setRange(0, 100);
  prgSecure->setFixedWidth(scale.X(150));
  QSizePolicy keepPlace = prgSecure->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  prgSecure->setSizePolicy(keepPlace);
  prgSecure->hide();
  // Tab goes through the window from top to bottom, left to right.
  QWidget* previous = edtTo;
  for (QWidget* next : std::initializer_list<QWidget*>{edtFileIn, edtFileOut, edtMessageId,
                                                       btnConfig, btnOpen, btnSend, btnClose}) {
    setTabOrder(previous, next);
    previous = next;
  }

  auto* header = new QHBoxLayout;
  header->setContentsMargins(scale.X(16), scale.Y(8), scale.X(16), 0);
  header->setSpacing(scale.X(6));
  header->addWidget(imgSecure, 0, Qt::AlignBottom);
  header->addWidget(imgLogo);
  header->addSpacing(scale.X(9));
  header->addWidget(lblZEB, 1, Qt::AlignVCenter);
  header->addWidget(prgSecure, 0, Qt::AlignVCenter);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(scale.X(16), scale.Y(6), scale.X(14), scale.Y(9));
  body->setSpacing(scale.Y(4));
  const auto addField = [&](QLabel* label, QLineEdit* edit) {
    body->addWidget(label);
    body->addWidget(edit);
    body->addSpacing(scale.Y(7));
  };
  addField(lblTo, edtTo);
  addField(lblFileIn, edtFileIn);
  addField(lblFileOut, edtFileOut);
  addField(lblMessageId, edtMessageId);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(scale.X(15));
  for (QPushButton* button : {btnConfig, btnOpen, btnSend, btnClose}) {
    buttons->addWidget(button, 1);
  }
  body->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(header);
  layout->addSpacing(scale.Y(7));
  layout->addWidget(stcSepLine);
  layout->addLayout(body);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TMainForm::FormCreate() {
  caption_ = LoadResString(kSTitle);
  Application().SetTitle(caption_);
  setWindowTitle(ToQString(caption_));
  lblFileIn->setText(ToQString(Text("TMainForm.lblFileIn.Caption")));
  btnClose->setText(ToQString(Text("TMainForm.btnClose.Caption")));
  btnOpen->setText(ToQString(Text("TMainForm.btnOpen.Caption")));
  lblZEB->setText(ToQString(Text("TMainForm.lblZEB.Caption")));
  lblMessageId->setText(ToQString(Text("TMainForm.lblMessageId.Caption")));
  lblTo->setText(ToQString(Text("TMainForm.lblTo.Caption")));
  btnConfig->setText(ToQString(Text("TMainForm.btnConfig.Caption")));
  lblFileOut->setText(ToQString(Text("TMainForm.lblFileOut.Caption")));
  dlgFileOpen_.title = Text("TMainForm.dlgFileOpen.Title");
  dlgFileOpen_.filter = Text("TMainForm.dlgFileOpen.Filter");
  dlgFileOpen_.options =
      OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS;

  new TFormHelp(*this, hkForm, [this](int helpKey) { FormHelp(helpKey); });  // the form's child
  TFormHelp::SetHelpKey(*edtTo, hkTo);
  TFormHelp::SetHelpKey(*edtFileIn, hkFileIn);
  TFormHelp::SetHelpKey(*edtFileOut, hkFileOut);
  TFormHelp::SetHelpKey(*edtMessageId, hkMessageId);
  TFormHelp::SetHelpKey(*btnConfig, hkConfig);
  TFormHelp::SetHelpKey(*btnOpen, hkOpen);
  TFormHelp::SetHelpKey(*btnSend, hkSend);
  TFormHelp::SetHelpKey(*btnClose, hkClose);

  edtTo->setReadOnly(true);
  edtTo->setMaxLength(kMaxAddressLength);
  edtMessageId->setReadOnly(true);
  btnSend->setEnabled(false);
  btnOpen->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOpenClick(); }); });
  connect(btnConfig, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { btnConfigClick(); }); });
  connect(btnSend, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSendClick(); }); });
  edtFileIn->installEventFilter(this);
  edtFileOut->installEventFilter(this);

  dropTarget_ = std::make_unique<TFileDrop>(this);
  dropTarget_->DropTypes = fdtBoth;
  dropTarget_->MaxFiles = 1;

  task_.OnBusy = [this] { SetBusy(); };
  task_.OnDone = [this](bool prepare, bool success) { TaskDone(prepare, success); };
  task_.OnProgress = [this](int percent) { ShowProgress(percent); };

  edtTo->setText(ToQString(task_.Parameters().AddressRecipient));
  edtFileIn->setText(ToQString(task_.GetFileToSecure()));
  edtFileOut->setText(ToQString(task_.GetExportFile()));
  UpdateSendCaption();

  if (!task_.QuietAttemptFailed && !task_.GetFileToSecure().empty()) {
    task_.Parameters().Seed2 = TTaskParameters::NewSeed();
    Application().ProcessMessages();
    if (task_.Validate()) {
      btnSend->setEnabled(true);
    } else {
      Application().PostMessage(*this, WM_TASKSTAGE, rqShowLastError, 0);
    }
  }
}

void TMainForm::UpdateSendCaption() {
  btnSend->setText(ToQString(Text(task_.Parameters().UseMapi ? "TMainForm.btnSend.Caption"
                                                             : "TMainForm.btnSend.SaveCaption")));
}

void TMainForm::SetFileEditsReadOnly(bool readOnly) {
  SetEditReadOnly(*edtFileIn, readOnly);
  SetEditReadOnly(*edtFileOut, readOnly);
}

void TMainForm::SetBusy() {
  for (QPushButton* button : {btnConfig, btnOpen, btnSend, btnClose}) button->setEnabled(false);
  // The securing can be stopped.
  btnClose->setEnabled(task_.Securing() && !closeWhenStopped_);
  SetFileEditsReadOnly(true);
  dropTarget_->SetEnabled(false);
  if (!cursorSaved_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSaved_ = true;
  }
  busy_ = true;
  Application().ProcessMessages();
}

void TMainForm::ShowProgress(int percent) {
  prgSecure->setValue(percent);
  prgSecure->show();
}

void TMainForm::TaskDone(bool prepare, bool success) {
  prgSecure->hide();
  prgSecure->reset();
  if (cursorSaved_) {
    QApplication::restoreOverrideCursor();
    cursorSaved_ = false;
  }
  btnConfig->setEnabled(true);
  if (prepare) {
    btnOpen->setEnabled(!success);
    dropTarget_->SetEnabled(!success);
    btnSend->setEnabled(success);
    SetFileEditsReadOnly(success);
    SetDefaultButton(success ? btnSend : btnOpen);
    FocusDefaultButton(success ? btnSend : btnOpen);
  } else {
    btnOpen->setEnabled(false);
    dropTarget_->SetEnabled(false);
    btnSend->setEnabled(!success);
    if (success) {
      btnClose->setText(ToQString(Text("TMainForm.btnClose.DoneCaption")));
      SetDefaultButton(btnClose);
      closeResult_ = QDialog::Accepted;
      edtMessageId->setFocus();
    } else {
      // A prepared transport already changed the button; nothing has been sent after all.
      btnClose->setText(ToQString(Text("TMainForm.btnClose.Caption")));
      closeResult_ = QDialog::Rejected;
      SetDefaultButton(btnConfig);
      FocusDefaultButton(btnConfig);
    }
  }
  btnClose->setEnabled(true);
  busy_ = false;
  Application().ProcessMessages();
  // A stop requested from outside (a signal) closes the window once its step is over, which
  // a close asked for during the step could not.
  if (os::StopRequested()) done(QDialog::Rejected);
}

void TMainForm::SetDefaultButton(QPushButton* button) {
  for (QPushButton* each : {btnConfig, btnOpen, btnSend, btnClose}) each->setDefault(false);
  Application().ProcessMessages();
  button->setDefault(true);
  Application().ProcessMessages();
}

// The controls were disabled while the step ran, and the focus went to whatever could still take
// it, "Annuleren" often: a button that has the focus is the one Enter and Space press. So the
// focus goes to the default button, that Enter presses what the window offers next.
void TMainForm::FocusDefaultButton(QPushButton* button) {
  if (button->isEnabled()) button->setFocus(Qt::OtherFocusReason);
}

void TMainForm::SelectFile(const std::string& fileName) {
  try {
    task_.SetFileToSecure(fileName);
    edtFileIn->setText(ToQString(task_.GetFileToSecure()));
    TaskDone(true, true);
  } catch (const Exception&) {
    TaskDone(true, false);
  }
}

void TMainForm::btnOpenClick() {
  std::string fileName = FromQString(edtFileIn->text());
  if (!fileName.empty()) {
    try {
      fileName = SysGetLongPathName(fileName);
    } catch (const Exception&) {
      // The text as it stands is the dialog's start.
    }
  }
  dlgFileOpen_.fileName = fileName;
  if (Application().ExecuteOpenDialog(dlgFileOpen_)) SelectFile(dlgFileOpen_.fileName);
}

void TMainForm::DragDrop(const TFileDropSource& source, int32_t, int32_t) {
  RunGuarded([this, &source] { HandleFileDrop(source); });
}

void TMainForm::HandleFileDrop(const TFileDropSource& source) {
  if (btnOpen->isEnabled() && (source.Attr & faDirectory) == 0) {
    WriteLogLine(TLogLevel::Info, "File was dropped on window");
    SelectFile(source.FileName);
  }
  raise();
  activateWindow();
}

void TMainForm::btnSendClick() {
  SendAndShow();
  if (closeWhenStopped_) done(QDialog::Rejected);
}

void TMainForm::btnCloseClick() {
  if (busy_ && task_.Securing()) {
    WriteLogLine(TLogLevel::Info, "Securing stopped from the window");
    closeWhenStopped_ = true;
    btnClose->setEnabled(false);
    task_.CancelSecure();
    return;
  }
  done(closeResult_);
}

void TMainForm::SendAndShow() {
  edtMessageId->clear();
  try {
    task_.SetFileToSecure(FromQString(edtFileIn->text()));
  } catch (const Exception& error) {
    // The questionnaire went away after it was chosen: say so, and let another be chosen.
    task_.ShowInfo(error.Message());
    TaskDone(true, false);
    return;
  }
  edtFileIn->setText(ToQString(task_.GetFileToSecure()));
  const bool fileMode = !task_.Parameters().UseMapi;
  if (fileMode && !edtFileOut->text().isEmpty()) {
    task_.SetExportFile(FromQString(edtFileOut->text()));
    edtFileOut->setText(ToQString(task_.GetExportFile()));
  }
  const bool sent = task_.SecureAndSend();
  Application().ProcessMessages();
  activateWindow();
  if (!sent) return;
  edtMessageId->setText(ToQString(kMessageIdPrefix + task_.Parameters().MessageNumber));
  // The file the mail program received, or the one the user saved to in the save dialog.
  edtFileOut->setText(ToQString(fileMode ? task_.GetExportFile() : task_.SentFileName()));
}

void TMainForm::btnConfigClick() {
  {
    const TEnabledStates restore({btnConfig, btnOpen, btnSend, btnClose});
    for (QPushButton* button : {btnConfig, btnOpen, btnSend, btnClose}) button->setEnabled(false);
    Application().ProcessMessages();
    if (task_.Configure()) UpdateSendCaption();
  }
  Application().ProcessMessages();
}

void TMainForm::edtFileInClick() { task_.Parameters().Seed2 = TTaskParameters::NewSeed(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == edtFileIn || watched == edtFileOut)) {
    edtFileInClick();
  }
  return QDialog::eventFilter(watched, event);
}

bool TMainForm::FormCloseQuery() {
  if (!busy_) return true;
  WriteLogLine(TLogLevel::Info, "Form Close request denied: still busy");
  return false;
}

void TMainForm::done(int result) {
  if (FormCloseQuery()) QDialog::done(result);
}

void TMainForm::reject() {
  if (btnClose->isEnabled()) btnClose->click();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // The window closes, which ends the modal loop.
  setResult(QDialog::Rejected);
  event->accept();
}

void TMainForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CenterOnScreen(*this);
}

void TMainForm::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  if (message != WM_TASKSTAGE) return;
  RunGuarded([this, wParam] {
    switch (wParam) {
      case rqClose:
        close();
        break;
      case rqShowLastError:
        task_.ShowLastError();
        break;
      case rqShowUsage:
        task_.ShowUsage();
        break;
      case rqSend:
        if (!busy_) btnSendClick();
        break;
      default:
        break;
    }
  });
}

std::string TMainForm::GetHelpText(int helpKey) const {
  const auto text = [](const char* key, std::initializer_list<FormatArg> captions) {
    return Format(Text(key), captions);
  };
  switch (helpKey) {
    case hkForm:
      return text("TMainForm.HelpText", {StripAccelerator(caption_)});
    case hkTo:
      return text("TMainForm.edtTo.HelpText", {Stripped(lblTo->text())});
    case hkFileIn:
      return text("TMainForm.edtFileIn.HelpText", {Stripped(lblFileIn->text())});
    case hkFileOut:
      return text("TMainForm.edtFileOut.HelpText", {Stripped(lblFileOut->text())});
    case hkMessageId:
      return text("TMainForm.edtMessageId.HelpText", {Stripped(lblMessageId->text())});
    case hkConfig:
      return text("TMainForm.btnConfig.HelpText", {Stripped(btnConfig->text())});
    case hkOpen:
      return text("TMainForm.btnOpen.HelpText", {Stripped(btnOpen->text())});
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

void TMainForm::FormHelp(int helpKey) {
  RunGuarded([this, helpKey] {
    int key = helpKey;
    if (key == hkSend && !task_.Parameters().UseMapi) key = hkSendFileMode;
    if (key == hkClose && btnClose->text() == ToQString(Text("TMainForm.btnClose.Caption"))) {
      key = hkCloseCancel;
    }
    const std::string text = GetHelpText(key);
    if (!text.empty()) task_.ShowInfo(text);
  });
}

}  // namespace sekuvo
