// The application object on Qt 6 Widgets, for a machine with a display.
//
// Posted messages stay in the queue of TApplication; every post also puts a wake-up event into
// Qt's event queue, and whenever Qt's loop runs (a window, a dialog or a box is shown) that
// event hands the waiting messages to their receivers, one at a time and in the order they were
// posted. Between the stages of a run no window is open and the loop of TApplication waits for
// the next message. ProcessMessages and the wait for a worker thread let Qt handle its own
// events (input, painting, drops, the clipboard) as well.
//
// The title is shown by the program's main window, which stands for the program on the
// desktop's taskbar. Message boxes, the open and save dialogs, the main window and the
// configuration dialog are Qt's; a box asked for by another thread is shown by the
// user-interface thread the next time it handles messages, while the asking thread waits.
// Everything else belongs to the user-interface thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

#include "rtl/Application.h"

class QApplication;
class QTranslator;

namespace sekuvo {

class TQtApplication final : public TApplication {
 public:
  // `argc` and `argv` are those of main, which must outlive the application. Creates Qt's
  // application object and installs Qt's own texts (its buttons and dialogs) in the program's
  // language: Dutch, or the language of a module loaded later (FollowProgramLanguage).
  TQtApplication(int& argc, char** argv);
  ~TQtApplication() override;

  void ProcessMessages() override;
  TWaitResult MsgWaitForThread(const TThread& thread, uint32_t timeoutMs) override;
  void WakeUp() override;

  std::optional<TPoint> CursorPos() const override;
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool ExecuteOpenDialog(TFileDialog& dialog) override;
  bool ExecuteSaveDialog(TFileDialog& dialog) override;
  bool SetClipboardText(const std::string& text) override;
  // Hands the text to the helper lib/sekuvo/sekuvo-clipboard beside the program, which gives it
  // to the clipboard manager or serves it itself, on X11 and on Wayland through Xwayland.
  void KeepClipboard() override;
  bool CanShowWindows() const override { return true; }
  void BringToFront() override;
  bool ExecuteMainWindow(TTask& task) override;
  bool ExecuteConfigDialog(TConfigDialogData& data) override;

  // The window that shows the title from now on (null: none); the main window while it is open.
  void SetTitleWindow(QWidget* window);

 protected:
  void TitleChanged() override;

 private:
  class TWakeTarget;
  class TBoxRequests;
  class TQtEventsOnly;
  // The wake-up event arrived: hands the waiting messages to their receivers, or, while only
  // Qt's own events are wanted, notes that they wait.
  void Woken();
  void PostWakeEvent();
  // Qt's own texts in the language of the program's texts, installed again when a language
  // module has been loaded since; called before anything of Qt is shown.
  void FollowProgramLanguage();
  int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags);
  bool RunFileDialog(TFileDialog& dialog, bool save);
  bool IsUserInterfaceThread() const;
  // The window a box or dialog belongs to: the active modal one, else the active one.
  QWidget* ActiveWindow() const;

  std::unique_ptr<QApplication> qtApplication_;
  std::unique_ptr<TWakeTarget> wakeTarget_;
  std::unique_ptr<TBoxRequests> boxRequests_;
  std::unique_ptr<QTranslator> qtTexts_;
  QString qtTextsLanguage_;
  QPointer<QWidget> titleWindow_;
  // The text this program put on the clipboard last.
  std::string clipboardText_;
  std::atomic<bool> wakePending_{false};
  // The event-loop level at which only Qt's events are handled (ProcessMessages handing out Qt's
  // events, MsgWaitForThread); -1 when none. A modal window opened meanwhile runs a deeper loop,
  // which hands out messages as usual.
  int qtEventsOnlyLevel_ = -1;
  bool dispatchDeferred_ = false;
};

// The application for the program entry when a display is available.
std::unique_ptr<TApplication> CreateQtApplication(int& argc, char** argv);

}  // namespace sekuvo
