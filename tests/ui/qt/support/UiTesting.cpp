#include "tests/ui/qt/support/UiTesting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <QWhatsThis>

#include "mail/MapiVariants.h"
#include "task/ProcCmdLine.h"
#include "task/SKVLog.h"
#include "tests/support/LogLines.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

// How long a modal window may wait for an action before it counts as unexpected: 5 s.
constexpr int kPollMilliseconds = 10;
constexpr int kUnexpectedAfterPolls = 500;

constexpr const char* kHandledProperty = "sekuvoTestHandled";

}  // namespace

int RunUiTests(QObject& tests, int argc, char** argv) {
  // Qt Test's watchdog reads the environment from a thread of its own, under Qt's lock for it;
  // the tests' changes take that lock too, so that it never reads a list being replaced.
  SetEnvironmentWriter([](const char* name, const char* value) {
    if (value != nullptr) {
      qputenv(name, QByteArray(value));
    } else {
      qunsetenv(name);
    }
  });
  // Qt keeps its runtime files in a folder of the tests' own.
  const ScratchDir runtime;
  const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path());
  // Qt's own settings (the file dialogs remember their folder and view) as well: Qt finds the
  // user's configuration folder once per process, so that otherwise every test's settings would
  // go to the first test's home, made again after that home was removed.
  const ScratchDir qtSettings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(qtSettings.Path()));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(qtSettings.Path()));
  SetApplication(std::make_unique<TQtApplication>(argc, argv));
  const int failures = QTest::qExec(&tests, argc, argv);
  SetApplication(nullptr);
  return failures;
}

// ---- UiHome -------------------------------------------------------------------------------

UiHome::UiHome() {
  const std::vector<std::pair<std::string, std::string>> variables = {
      {"PATH", At("path")},
      {"SEKUVO_MAPI_RECORD", At("record.txt")},
      {"SEKUVO_MAPI_RESULT", "0"},
  };
  for (const auto& [name, value] : variables) {
    environment_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  for (const char* folder : {"config", "state", "cache", "tmp", "path", "system", "bin", "data"}) {
    home_.Dir().MakeDirs(folder);
  }
  RegisterMailPrograms({"Recorder"});
  detail::ResetVariantCaches();
  detail::ResetSessionLog();
}

UiHome::~UiHome() {
  detail::ResetVariantCaches();
  detail::ResetSessionLog();
  // Each variable gets back the value it had before, the last one set first.
  while (!environment_.empty()) environment_.pop_back();
}

std::string UiHome::WriteFile(const std::string& relative, const std::string& content) const {
  return home_.Dir().PlaceFile(relative, content);
}

void UiHome::WriteUserHive(const std::string& blocks) const {
  home_.WriteUserHive("REGEDIT4\r\n\r\n" + blocks);
}

void UiHome::ChooseFileMode() const {
  WriteUserHive(
      "[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\r\n"
      "\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n");
}

void UiHome::RegisterMailPrograms(const std::vector<std::string>& names) const {
  std::string hive = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n";
  for (const std::string& name : names) {
    hive += "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\" + name + "]\r\n\"DLLPath\"=\"" +
            std::string(SEKUVO_RECORDING_MAPI) + "\"\r\n\r\n";
  }
  home_.WriteMachineHive(hive);
}

std::unique_ptr<TTask> UiHome::StartTask(const std::vector<std::string>& arguments) const {
  // Each start is a program start of its own: the log and the mail programs are found afresh.
  detail::ResetVariantCaches();
  detail::ResetSessionLog();
  std::vector<std::string> commandLine = {ProgramFile(), "/LogFile:" + LogFile()};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  return std::make_unique<TTask>(CommandLineFromArguments(commandLine), ProgramFile());
}

void UiHome::SetMapiResult(int code) {
  environment_.push_back(std::make_unique<ScopedEnv>("SEKUVO_MAPI_RESULT", std::to_string(code)));
}

void UiHome::HoldSends() {
  environment_.push_back(std::make_unique<ScopedEnv>("SEKUVO_MAPI_RELEASE", At("release")));
}

void UiHome::ReleaseSends() const { WriteFile("release", "go"); }

std::vector<MapiRecord> UiHome::Records() const { return ParseMapiRecords(ReadFile("record.txt")); }

std::vector<std::string> UiHome::LogMessages() const {
  return test::LogMessages(ReadFileContents(LogFile()));
}

// ---- ModalScript --------------------------------------------------------------------------

ModalScript::ModalScript() {
  connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
  poll_.start(kPollMilliseconds);
}

ModalScript::~ModalScript() {
  if (QTest::currentTestFailed()) return;
  if (!actions_.empty()) {
    QTest::qFail("a modal window that the test waited for did not open", __FILE__, __LINE__);
  } else if (unexpected_ > 0) {
    QTest::qFail("a modal window opened that the test did not expect", __FILE__, __LINE__);
  }
}

void ModalScript::Then(Action action) { actions_.push_back(std::move(action)); }

void ModalScript::ThenBox(QMessageBox::StandardButton button) {
  Then([this, button](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    QVERIFY2(box != nullptr, "a message box was expected");
    boxes_.push_back({FromQString(box->windowTitle()), FromQString(box->text()), box->icon()});
    QAbstractButton* press =
        button == QMessageBox::NoButton ? box->defaultButton() : box->button(button);
    const QString shown = "the box has no such button: " + box->windowTitle() + ": " + box->text();
    QVERIFY2(press != nullptr, qPrintable(shown));
    QTest::mouseClick(press, Qt::LeftButton);
  });
}

void ModalScript::ThenFileDialog(const std::string& fileName) {
  Then([fileName](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    QVERIFY2(dialog != nullptr, "a file dialog was expected");
    QVERIFY2(dialog->findChild<QLineEdit*>("fileNameEdit") != nullptr,
             "the file dialog has no name field");
    EnterFileName(*dialog, ToQString(fileName));
  });
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // After a failed check nothing waits for the windows any more: they are closed.
  if (QTest::currentTestFailed()) {
    if (modal != nullptr) modal->close();
    return;
  }
  if (modal == nullptr || !modal->isVisible() || modal->property(kHandledProperty).toBool()) {
    waiting_ = nullptr;
    return;
  }
  if (actions_.empty()) {
    if (modal != waiting_) {
      waiting_ = modal;
      waitingPolls_ = 0;
    }
    if (++waitingPolls_ >= kUnexpectedAfterPolls) {
      ++unexpected_;
      modal->setProperty(kHandledProperty, true);
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
    return;
  }
  modal->setProperty(kHandledProperty, true);
  Action action = std::move(actions_.front());
  actions_.pop_front();
  // Run from the window's loop, not from this timer, so that a window the action opens gets its
  // own answers.
  QPointer<QWidget> target = modal;
  QTimer::singleShot(0, this, [target, action = std::move(action)] {
    if (target) action(*target);
  });
}

// ---- Drops --------------------------------------------------------------------------------

bool DropPaths(QWidget& window, const QStringList& paths, QPoint position) {
  QWidget* target = window.childAt(position);
  if (target == nullptr) target = &window;
  while (target != nullptr && !target->isWindow() && !target->acceptDrops()) {
    target = target->parentWidget();
  }
  if (target == nullptr || !target->acceptDrops()) return false;
  const QPoint local = target->mapFrom(&window, position);

  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

void AskForHelp(QWidget& widget, bool whatsThis) {
  if (whatsThis) {
    QWhatsThis::enterWhatsThisMode();
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(2, 2));
  } else {
    widget.setFocus();
    QTest::keyClick(&widget, Qt::Key_F1);
  }
}

void EnterFileName(QFileDialog& dialog, const QString& fileName) {
  auto* nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
  nameField->setText(fileName);
  QTest::keyClick(nameField, Qt::Key_Return);
}

bool WaitUntil(const std::function<bool()>& condition) {
  // Generous for a loaded machine; a condition that holds ends the wait at once.
  const QDeadlineTimer deadline(20000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(kPollMilliseconds);
  }
  return true;
}

}  // namespace sekuvo::test
