// Helpers for the user interface's tests: the Qt application as the program's application, a
// home of the test's own with its mail programs and a task started in it, answers for the modal
// windows that open while a test acts, and drops as the desktop's file manager makes them.
//
// Everything runs on the test's (the user-interface) thread.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "task/SKVTask.h"
#include "tests/support/MapiRecords.h"
#include "tests/support/TestHome.h"

class QFileDialog;
class QWidget;

namespace sekuvo::test {

// Runs the Qt Test object with a TQtApplication as the program's application.
int RunUiTests(QObject& tests, int argc, char** argv);

#define SEKUVO_UI_TEST_MAIN(TestClass)                  \
  int main(int argc, char** argv) {                     \
    TestClass tests;                                    \
    return sekuvo::test::RunUiTests(tests, argc, argv); \
  }

// A home for one test: a TestHome whose search path is <home>/path, the program file is
// <home>/bin/sekuvo, and the recording Simple MAPI library is the registered mail program
// "Recorder". The session log starts afresh.
class UiHome {
 public:
  UiHome();
  ~UiHome();
  UiHome(const UiHome&) = delete;
  UiHome& operator=(const UiHome&) = delete;

  std::string At(const std::string& relative) const { return home_.Dir().At(relative); }
  // Creates the folders of `relative` and writes `content`; returns the full path.
  std::string WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const { return home_.Dir().ReadFile(relative); }
  std::string UserHiveText() const { return home_.UserHiveText(); }
  // The remembered settings: "REGEDIT4" followed by `blocks`.
  void WriteUserHive(const std::string& blocks) const;
  // Remembered settings that choose saving as a file.
  void ChooseFileMode() const;
  // The registered mail programs, each the recording library.
  void RegisterMailPrograms(const std::vector<std::string>& names) const;
  std::string ProgramFile() const { return At("bin/sekuvo"); }
  std::string LogFile() const { return At("sekuvo.log"); }

  // The task as the program builds it for these arguments (the program path is added), with
  // the session log in LogFile().
  std::unique_ptr<TTask> StartTask(const std::vector<std::string>& arguments) const;

  // The recording library's answer to the sends that follow.
  void SetMapiResult(int code);
  // Sends from now on wait until ReleaseSends.
  void HoldSends();
  void ReleaseSends() const;
  std::vector<MapiRecord> Records() const;
  // The messages of the log lines (the part after the level).
  std::vector<std::string> LogMessages() const;

 private:
  TestHome home_;
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
};

// What a message box showed.
struct ShownBox {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers for the modal windows that open while a test acts: each new modal window takes the
// next action, which runs from the window's own event loop. A modal window that finds no action
// waiting is closed after a while. The test fails when the script ends with an action left over
// or after such an unexpected window.
class ModalScript final : public QObject {
 public:
  using Action = std::function<void(QWidget& modal)>;

  ModalScript();
  ~ModalScript() override;

  void Then(Action action);
  // The next window is a message box: it is written down and answered with `button` (its
  // default button when NoButton).
  void ThenBox(QMessageBox::StandardButton button = QMessageBox::NoButton);
  // The next window is a file dialog: `fileName` is typed into its name field and Enter pressed.
  void ThenFileDialog(const std::string& fileName);

  const std::vector<ShownBox>& Boxes() const { return boxes_; }

 private:
  void Poll();

  QTimer poll_;
  std::deque<Action> actions_;
  std::vector<ShownBox> boxes_;
  QPointer<QWidget> waiting_;
  int waitingPolls_ = 0;
  int unexpected_ = 0;
};

// Drags `paths` from the file manager and drops them at `position` of `window`, delivered as
// Qt delivers a drop: to the widget at that point or its nearest parent that takes drops.
// False when no widget there takes drops.
bool DropPaths(QWidget& window, const QStringList& paths, QPoint position);

// Asks for the help of `widget` as a person would: F1 with the widget focused, or (with
// `whatsThis`) the title bar's help button and a click on the widget.
void AskForHelp(QWidget& widget, bool whatsThis);

// Waits, handling events, until `condition` holds or twenty seconds have passed.
bool WaitUntil(const std::function<bool()>& condition);

// Puts `fileName` into the file dialog's name field at once and presses Return. Typed key by
// key, a path makes the dialog select in its list each existing folder the text passes through,
// and open its completion list; which of these is left when Return comes depends on how far the
// dialog has read its folders in the background, and the dialog then returns the selected folder
// instead of the name, or leaves Return to the completion list and stays open.
void EnterFileName(QFileDialog& dialog, const QString& fileName);

}  // namespace sekuvo::test
