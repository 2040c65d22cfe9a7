// The application object on the Win32 API, for the Windows program when windows can be shown.
//
// Posted messages stay in the queue of TApplication; every post also puts one wake-up message
// into the Windows message queue of the user-interface thread, addressed to a message-only
// window of this object. Whichever Windows loop runs (a form, a dialog, a message box, a file
// dialog) hands that wake-up to the window, which hands the waiting messages to their receivers,
// one at a time and in the order they were posted. Between the stages of a run no window is
// open and the loop of TApplication waits for the next message. ProcessMessages and the wait
// for a worker thread let Windows deliver its own messages (input, painting, drops) as well.
//
// The title is shown by the window set with SetTitleWindow (the main window while it is open),
// which stands for the program on the taskbar. Message boxes are the system's (MessageBoxW,
// owned by the program's active window), the open and save dialogs are the common dialogs, and
// the clipboard is the system's, which keeps the text after the program has ended. A box may be
// asked for by any thread; everything else belongs to the thread that made the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "rtl/Application.h"

namespace sekuvo {

class TWin32Application final : public TApplication {
 public:
  TWin32Application();
  ~TWin32Application() override;

  void ProcessMessages() override;
  TWaitResult MsgWaitForThread(const TThread& thread, uint32_t timeoutMs) override;
  void WakeUp() override;

  std::optional<TPoint> CursorPos() const override;
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  bool ExecuteOpenDialog(TFileDialog& dialog) override;
  bool ExecuteSaveDialog(TFileDialog& dialog) override;
  bool SetClipboardText(const std::string& text) override;
  bool CanShowWindows() const override { return true; }
  void BringToFront() override;
  bool ExecuteMainWindow(TTask& task) override;
  bool ExecuteConfigDialog(TConfigDialogData& data) override;

  // The window (an HWND) that shows the title from now on, and owns the boxes and dialogs that
  // no other window of the program owns; 0 for none.
  void SetTitleWindow(uintptr_t window);
  // A Windows loop of a modal window runs while this object lives: messages of the program are
  // handed out there, even inside ProcessMessages or a wait for a thread.
  class TModalLoop {
   public:
    explicit TModalLoop(TWin32Application& application);
    ~TModalLoop();
    TModalLoop(const TModalLoop&) = delete;
    TModalLoop& operator=(const TModalLoop&) = delete;

   private:
    TWin32Application& application_;
  };

 protected:
  void TitleChanged() override;

 private:
  class TWakeWindow;
  class TWindowsMessagesOnly;
  // The wake-up arrived: hands the waiting messages to their receivers, or, while only the
  // Windows messages are wanted, notes that they wait.
  void Woken();
  void PostWakeMessage();
  // Delivers the Windows messages that are waiting, with the dialog keys of the active window.
  void PumpWindowsMessages();
  bool RunFileDialog(TFileDialog& dialog, bool save);
  bool IsUserInterfaceThread() const;
  // The window a box or dialog belongs to: the thread's active window, else the title window.
  uintptr_t OwnerWindow() const;
  // Writes a box's caption and text to standard error, as the program does beside every box.
  void EchoBox(const std::string& text, const std::string& caption);

  uint32_t threadId_;
  std::unique_ptr<TWakeWindow> wakeWindow_;
  std::atomic<uintptr_t> titleWindow_{0};
  std::atomic<bool> wakePending_{false};
  std::mutex echoMutex_;
  // Modal loops open now, and the depth at which only the Windows messages are delivered
  // (ProcessMessages, MsgWaitForThread); -1 when none.
  int modalDepth_ = 0;
  int windowsOnlyDepth_ = -1;
  bool dispatchDeferred_ = false;
  bool comInitialized_ = false;
};

}  // namespace sekuvo
