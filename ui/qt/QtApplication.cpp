#include "ui/qt/QtApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <climits>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <vector>

#include "os/Display.h"
#include "os/System.h"
#include "platform/MultLang.h"
#include "rtl/SysUtils.h"
#include "task/SKVLog.h"
#include "ui/EventGuard.h"
#include "ui/qt/FocusFrameStyle.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtMainForm.h"
#include "ui/qt/QtSelectProductDialog.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo {
namespace {

QEvent::Type WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// The helper that keeps the clipboard's text, and how long it may take to start and to end.
constexpr const char* kClipboardHelperName = "sekuvo-clipboard";
constexpr int kClipboardHelperTimeoutMs = 5000;

// The message that carries a box asked for by another thread.
constexpr uint32_t kBoxRequestMessage = 0x8001;

// The buttons of a box kind, first button first. Try Again and Continue are the later names of
// Retry and Ignore, and take their buttons.
std::vector<std::pair<int, QMessageBox::StandardButton>> ButtonsOf(uint32_t flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, QMessageBox::Abort},
              {IDRETRY, QMessageBox::Retry},
              {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
      return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO:
      return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, QMessageBox::Cancel},
              {IDTRYAGAIN, QMessageBox::Retry},
              {IDCONTINUE, QMessageBox::Ignore}};
    default:
      return {{IDOK, QMessageBox::Ok}};
  }
}

QMessageBox::Icon IconOf(uint32_t flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// A filter entry as Qt's dialog reads it: the description and, in parentheses, the patterns.
// On Windows "*.*" is every file; here that is "*". A pattern list at the end of the
// description is replaced by the one Qt works with.
QString QtNameFilter(const TFileFilter& filter) {
  std::string description = filter.description;
  if (const size_t open = description.rfind('(');
      open != std::string::npos && description.ends_with(")") &&
      description.find_first_of("*?", open) != std::string::npos) {
    description = Trim(description.substr(0, open));
  }
  std::string patterns;
  for (const std::string& pattern : filter.patterns) {
    if (!patterns.empty()) patterns += ' ';
    patterns += pattern == "*.*" ? "*" : pattern;
  }
  return ToQString(description + " (" + patterns + ")");
}

}  // namespace

// Receives the wake-up events that the application puts into Qt's event queue.
class TQtApplication::TWakeTarget final : public QObject {
 public:
  explicit TWakeTarget(TQtApplication& application) : application_(application) {}

  bool event(QEvent* event) override {
    if (event->type() != WakeEventType()) return QObject::event(event);
    application_.Woken();
    return true;
  }

 private:
  TQtApplication& application_;
};

// Boxes asked for by other threads, shown by the user-interface thread as posted messages, one
// message for each request in the order they were asked for.
class TQtApplication::TBoxRequests final : public TMessageReceiver {
 public:
  explicit TBoxRequests(TQtApplication& application) : application_(application) {}

  int Ask(const std::string& text, const std::string& caption, uint32_t flags) {
    Request request{text, caption, flags, {}};
    std::future<int> answer = request.answer.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(&request);
    }
    application_.PostMessage(*this, kBoxRequestMessage, 0, 0);
    return answer.get();
  }

  void HandleMessage(uint32_t message, uintptr_t, intptr_t) override {
    if (message != kBoxRequestMessage) return;
    Request* request = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.empty()) return;
      request = waiting_.front();
      waiting_.pop_front();
    }
    try {
      request->answer.set_value(
          application_.ShowMessageBox(request->text, request->caption, request->flags));
    } catch (...) {
      request->answer.set_exception(std::current_exception());
    }
  }

 private:
  struct Request {
    std::string text;
    std::string caption;
    uint32_t flags;
    std::promise<int> answer;
  };
  TQtApplication& application_;
  std::mutex mutex_;
  std::deque<Request*> waiting_;
};

// Only Qt's own events are handled at the current loop level while this object lives.
class TQtApplication::TQtEventsOnly {
 public:
  explicit TQtEventsOnly(TQtApplication& application)
      : application_(application), previous_(application.qtEventsOnlyLevel_) {
    application_.qtEventsOnlyLevel_ = QThread::currentThread()->loopLevel();
  }
  ~TQtEventsOnly() {
    application_.qtEventsOnlyLevel_ = previous_;
    // The messages that arrived meanwhile get a wake-up of their own, for whichever loop runs
    // next.
    if (std::exchange(application_.dispatchDeferred_, false)) application_.PostWakeEvent();
  }
  TQtEventsOnly(const TQtEventsOnly&) = delete;
  TQtEventsOnly& operator=(const TQtEventsOnly&) = delete;

 private:
  TQtApplication& application_;
  int previous_;
};

TQtApplication::TQtApplication(int& argc, char** argv)
    : qtApplication_(std::make_unique<QApplication>(argc, argv)),
      wakeTarget_(std::make_unique<TWakeTarget>(*this)),
      boxRequests_(std::make_unique<TBoxRequests>(*this)) {
  QApplication::setApplicationName("Sekuvo");
  QApplication::setOrganizationName("Zebhuis");
  QGuiApplication::setDesktopFileName("sekuvo");
  QApplication::setWindowIcon(ProgramIcon());
  // The style Qt chose (the desktop's, or -style), with a focus frame of its own on buttons;
  // Qt's application object owns it, as its child.
  auto* style = new TFocusFrameStyle(QApplication::style()->name());
  style->setParent(qtApplication_.get());
  QApplication::setStyle(style);
  FollowProgramLanguage();
}

void TQtApplication::FollowProgramLanguage() {
  const std::string code = LoadedLanguageCode();
  const QString language =
      code.empty() ? QStringLiteral("nl") : ToQString(code.substr(0, 2)).toLower();
  if (language == qtTextsLanguage_) return;
  qtTextsLanguage_ = language;
  qtTexts_.reset();
  auto texts = std::make_unique<QTranslator>();
  if (texts->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(texts.get());
    qtTexts_ = std::move(texts);
  }
}

TQtApplication::~TQtApplication() {
  boxRequests_.reset();
  wakeTarget_.reset();
}

bool TQtApplication::IsUserInterfaceThread() const {
  return QThread::currentThread() == qtApplication_->thread();
}

// ---- Messages -----------------------------------------------------------------------------

void TQtApplication::WakeUp() {
  TApplication::WakeUp();
  PostWakeEvent();
}

void TQtApplication::PostWakeEvent() {
  if (!wakePending_.exchange(true)) {
    QCoreApplication::postEvent(wakeTarget_.get(), new QEvent(WakeEventType()));
  }
}

void TQtApplication::Woken() {
  wakePending_ = false;
  // A stop requested from outside closes the windows, so that the run's loop can end.
  if (os::StopRequested()) {
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
  }
  if (qtEventsOnlyLevel_ >= 0 && QThread::currentThread()->loopLevel() <= qtEventsOnlyLevel_) {
    dispatchDeferred_ = true;
    return;
  }
  try {
    TApplication::ProcessMessages();
  } catch (const std::exception& error) {
    // The messages after the failing one get a wake-up of their own.
    PostWakeEvent();
    ShowDefaultErrorBox(error);
  }
}

void TQtApplication::ProcessMessages() {
  TApplication::ProcessMessages();
  if (!IsUserInterfaceThread()) return;
  TQtEventsOnly qtEventsOnly(*this);
  QCoreApplication::processEvents();
}

TWaitResult TQtApplication::MsgWaitForThread(const TThread& thread, uint32_t timeoutMs) {
  if (timeoutMs == 0 || !IsUserInterfaceThread()) {
    return TApplication::MsgWaitForThread(thread, timeoutMs);
  }
  TWaitResult result = TApplication::MsgWaitForThread(thread, 0);
  if (result != TWaitResult::kTimeout) return result;
  const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
  TQtEventsOnly qtEventsOnly(*this);
  // Qt's wait ends with the first event: a wake-up (a message, the thread's end), input, or
  // this timer.
  QTimer timeout;
  timeout.setSingleShot(true);
  timeout.setTimerType(Qt::PreciseTimer);
  timeout.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  result = TApplication::MsgWaitForThread(thread, 0);
  if (result != TWaitResult::kTimeout) return result;
  // Qt handled input of its own, which counts as a message that arrived.
  return deadline.hasExpired() ? TWaitResult::kTimeout : TWaitResult::kMessage;
}

// ---- Title and windows --------------------------------------------------------------------

void TQtApplication::SetTitleWindow(QWidget* window) {
  titleWindow_ = window;
  TitleChanged();
}

void TQtApplication::TitleChanged() {
  if (titleWindow_) titleWindow_->setWindowTitle(ToQString(Title()));
}

QWidget* TQtApplication::ActiveWindow() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return titleWindow_;
}

void TQtApplication::BringToFront() {
  if (QWidget* window = ActiveWindow()) {
    window->raise();
    window->activateWindow();
  }
}

std::optional<TPoint> TQtApplication::CursorPos() const {
  const QPoint position = QCursor::pos();
  return TPoint{position.x(), position.y()};
}

bool TQtApplication::SetClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(ToQString(text));
  clipboardText_ = text;
  return true;
}

void TQtApplication::KeepClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboardText_.empty() || clipboard == nullptr || !clipboard->ownsClipboard()) return;
  // The helper serves X11; under Wayland the compositor passes an Xwayland clipboard on.
  if (QGuiApplication::platformName() != "xcb" && !os::XDisplayNamed()) {
    return;
  }
  const QString helper =
      QCoreApplication::applicationDirPath() + "/../lib/sekuvo/" + kClipboardHelperName;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(helper, {});
  if (!process.waitForStarted(kClipboardHelperTimeoutMs)) {
    WriteLogLine(TLogLevel::Warning, "Clipboard helper not started: " + FromQString(helper));
    return;
  }
  const QByteArray text = QByteArray::fromStdString(clipboardText_);
  process.write(text);
  process.closeWriteChannel();
  // The helper ends once the text is kept: by the clipboard manager, or by the process it
  // leaves serving the clipboard, whose id it prints.
  if (!process.waitForFinished(kClipboardHelperTimeoutMs) || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(kClipboardHelperTimeoutMs);
    WriteLogLine(TLogLevel::Warning, "Clipboard text not kept after the end of the program");
    return;
  }
  const std::string keeper = Trim(process.readAllStandardOutput().toStdString());
  WriteLogLine(TLogLevel::Info, keeper == "manager"
                                    ? std::string("Clipboard text handed to the clipboard manager")
                                    : "Clipboard text kept by process " + keeper);
}

bool TQtApplication::ExecuteMainWindow(TTask& task) {
  FollowProgramLanguage();
  TQtMainForm form(task);
  SetTitleWindow(&form);
  form.ShowModal();
  SetTitleWindow(nullptr);
  return true;
}

bool TQtApplication::ExecuteConfigDialog(TConfigDialogData& data) {
  FollowProgramLanguage();
  TQtSelectProductDialog dialog(ActiveWindow());
  FillConfigDialog(dialog.Logic(), data);
  if (!dialog.RunModal()) return false;
  TakeConfigDialog(dialog.Logic(), data);
  return true;
}

// ---- Message boxes ------------------------------------------------------------------------

int TQtApplication::MessageBox(const std::string& text, const std::string& caption,
                               uint32_t flags) {
  if (!IsUserInterfaceThread()) return boxRequests_->Ask(text, caption, flags);
  return ShowMessageBox(text, caption, flags);
}

int TQtApplication::ShowMessageBox(const std::string& text, const std::string& caption,
                                   uint32_t flags) {
  FollowProgramLanguage();
  QMessageBox box(IconOf(flags), ToQString(caption), ToQtLines(text), QMessageBox::NoButton,
                  ActiveWindow());
  box.setTextFormat(Qt::PlainText);
  std::map<QAbstractButton*, int> ids;
  for (const auto& [id, standard] : ButtonsOf(flags)) {
    QPushButton* button = box.addButton(standard);
    ids[button] = id;
    if (ids.size() == 1) box.setDefaultButton(button);
    if (id == IDCANCEL) box.setEscapeButton(button);
  }
  if (flags & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  if (flags & MB_SETFOREGROUND) {
    box.show();
    box.raise();
    box.activateWindow();
  }
  box.exec();
  const auto pressed = ids.find(box.clickedButton());
  return pressed == ids.end() ? FirstButtonOf(flags) : pressed->second;
}

// ---- File dialogs -------------------------------------------------------------------------

bool TQtApplication::ExecuteOpenDialog(TFileDialog& dialog) { return RunFileDialog(dialog, false); }

bool TQtApplication::ExecuteSaveDialog(TFileDialog& dialog) { return RunFileDialog(dialog, true); }

namespace {

// What the dialog refuses of a chosen name, as the system's dialog would: nothing (empty), or
// the key of the window text that says why. `create` is set when the user must agree to create
// the file.
std::string RefusalOf(const QFileInfo& chosen, uint32_t options, bool save, bool& create) {
  create = false;
  if ((options & OFN_PATHMUSTEXIST) && !chosen.absoluteDir().exists()) {
    return "TFileDialog.PathNotFound";
  }
  if (save && (options & OFN_NOREADONLYRETURN) && chosen.exists() && !chosen.isWritable()) {
    return "TFileDialog.ReadOnly";
  }
  if ((options & OFN_CREATEPROMPT) && !chosen.exists()) {
    create = true;
    return "TFileDialog.CreatePrompt";
  }
  return {};
}

}  // namespace

bool TQtApplication::RunFileDialog(TFileDialog& dialog, bool save) {
  FollowProgramLanguage();
  QStringList nameFilters;
  for (const TFileFilter& filter : ParseFileFilter(dialog.filter)) {
    nameFilters << QtNameFilter(filter);
  }
  std::string shownName = dialog.fileName;
  int filterIndex = dialog.filterIndex;
  for (;;) {
    QFileDialog qtDialog(ActiveWindow(), ToQString(dialog.title), ToQString(dialog.initialDir));
    qtDialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    qtDialog.setFileMode(!save && (dialog.options & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                       : QFileDialog::AnyFile);
    qtDialog.setOption(QFileDialog::DontResolveSymlinks,
                       (dialog.options & OFN_NODEREFERENCELINKS) != 0);
    qtDialog.setOption(QFileDialog::DontConfirmOverwrite,
                       !save || (dialog.options & OFN_OVERWRITEPROMPT) == 0);
    if (!nameFilters.isEmpty()) {
      qtDialog.setNameFilters(nameFilters);
      qtDialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.front()));
    }
    if (!dialog.defaultExt.empty()) qtDialog.setDefaultSuffix(ToQString(dialog.defaultExt));
    if (!shownName.empty()) qtDialog.selectFile(ToQString(shownName));
    if (qtDialog.exec() != QDialog::Accepted || qtDialog.selectedFiles().isEmpty()) return false;

    const QString chosen = qtDialog.selectedFiles().front();
    filterIndex = static_cast<int>(nameFilters.indexOf(qtDialog.selectedNameFilter())) + 1;
    bool create = false;
    const std::string refusal = RefusalOf(QFileInfo(chosen), dialog.options, save, create);
    if (!refusal.empty()) {
      const std::string text = Format(WindowText(refusal), {FromQString(chosen)});
      const int answer =
          ShowMessageBox(text, dialog.title, create ? MB_YESNO | MB_ICONWARNING : MB_ICONWARNING);
      if (!create || answer != IDYES) {
        shownName = FromQString(chosen);
        continue;
      }
    }
    dialog.fileName = FromQString(chosen);
    dialog.filterIndex = std::max(filterIndex, 1);
    return true;
  }
}

std::unique_ptr<TApplication> CreateQtApplication(int& argc, char** argv) {
  return std::make_unique<TQtApplication>(argc, argv);
}

}  // namespace sekuvo
