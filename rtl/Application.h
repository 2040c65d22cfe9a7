// The application object: the program's title, its message queue and loop, message boxes,
// file dialogs and the clipboard, as one interface with an implementation per user interface.
//
// Messages are posted to a TMessageReceiver (a window of the original system) and handled on
// the user-interface thread, one at a time and in the order they were posted. Posting is
// allowed from any thread; everything else belongs to the user-interface thread (boxes may
// also be shown from another thread). The current application is owned by the global accessor
// below; the units reach it through Application().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Thread.h"

namespace sekuvo {

class TTask;

// Message box kinds, icons and modes, with their Windows values.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_TASKMODAL = 0x2000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000;

// Message box results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// The id of the first button of a box kind (the answer of a box nobody can see).
int FirstButtonOf(uint32_t flags);

// File dialog options, with their Windows values.
inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr uint32_t OFN_CREATEPROMPT = 0x2000;
inline constexpr uint32_t OFN_SHAREAWARE = 0x4000;
inline constexpr uint32_t OFN_NOREADONLYRETURN = 0x8000;
inline constexpr uint32_t OFN_NODEREFERENCELINKS = 0x100000;

// An open or save dialog: what it shows, and on confirmation the chosen file.
struct TFileDialog {
  std::string title;
  // Pairs of a description and its patterns: "Tekst (*.txt)|*.txt|Alle bestanden (*.*)|*.*";
  // several patterns of one entry are separated by ";".
  std::string filter;
  int filterIndex = 1;  // the selected pair, counted from 1; set to the user's choice
  std::string initialDir;
  std::string fileName;    // shown at first; the chosen file on confirmation
  std::string defaultExt;  // added to a chosen name without extension ("txt", no dot)
  uint32_t options = 0;    // OFN_* flags
};

// One description-and-patterns pair of a dialog filter.
struct TFileFilter {
  std::string description;
  std::vector<std::string> patterns;
};
// The pairs of a filter text; a description without patterns is dropped.
std::vector<TFileFilter> ParseFileFilter(const std::string& filter);

// What the configuration dialog shows and, once the user confirmed it, what the user chose.
struct TConfigDialogData {
  std::vector<std::string> mailPrograms;  // the usable mail programs' names, in list order
  int selectedIndex = -1;                 // a position in mailPrograms; -1 for none
  std::string respondentId;
  bool respondentIdEditable = true;
  bool rememberSettings = true;
  bool showUI = true;
  bool useMapi = true;
  uint8_t addressHandling = 2;
};

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// What a window of the original system is to the message queue. A receiver that is destroyed
// takes its waiting messages in the current application with it, as messages for a destroyed
// window are dropped.
class TMessageReceiver {
 public:
  virtual void HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

 protected:
  TMessageReceiver() = default;
  virtual ~TMessageReceiver();
  TMessageReceiver(const TMessageReceiver&) = delete;
  TMessageReceiver& operator=(const TMessageReceiver&) = delete;
};

// Outcome of a wait for a thread while messages keep arriving (MsgWaitForMultipleObjects).
enum class TWaitResult { kThreadEnded, kMessage, kTimeout };

class TApplication {
 public:
  TApplication() = default;
  virtual ~TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The title is the program's taskbar text; the task shows its progress there.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);

  // Queues a message for `receiver`; any thread.
  void PostMessage(TMessageReceiver& receiver, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Handles the messages that were waiting when it was called, in order; messages posted
  // meanwhile wait for the next call or the loop. An exception from a handler leaves
  // ProcessMessages or Run; that message counts as handled.
  virtual void ProcessMessages();
  // Handles messages as they arrive until Terminate, until `mainReceiver` is destroyed, or until
  // a stop is requested from outside (os::StopRequested; a WakeUp makes the loop look).
  virtual void Run(TMessageReceiver& mainReceiver);
  // Ends Run after the message being handled; any thread.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Waits up to `timeoutMs` until `thread` has finished or a message is waiting, whichever
  // comes first; handles nothing itself. A thread's end wakes the wait of the current
  // application at once; other applications notice it at the latest after `timeoutMs`.
  virtual TWaitResult MsgWaitForThread(const TThread& thread, uint32_t timeoutMs);
  // The tick count (os::GetTickCount) at which the message handled last was posted; 0 before
  // the first one (GetMessageTime).
  uint32_t MessageTime() const { return messageTime_; }
  // True when a posted message waits to be handled; any thread.
  bool MessagesWaiting();

  // The screen position of the mouse cursor, when it can be read.
  virtual std::optional<TPoint> CursorPos() const = 0;
  // Shows a message box and returns the ID* of the button pressed. Any thread.
  virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // True with dialog.fileName (and filterIndex) set when the user chose a file; false when
  // the dialog was cancelled or cannot be shown.
  virtual bool ExecuteOpenDialog(TFileDialog& dialog) = 0;
  virtual bool ExecuteSaveDialog(TFileDialog& dialog) = 0;
  // Replaces the clipboard's contents with plain text; false when there is no clipboard.
  virtual bool SetClipboardText(const std::string& text) = 0;
  // Called as the program ends: a text this program put on the clipboard stays there after it
  // has gone (handed to the desktop's clipboard manager, or served by a helper process) until
  // something else takes the clipboard. Nothing happens when the clipboard holds another's text.
  virtual void KeepClipboard() {}
  // True when windows and dialogs can be shown to a person.
  virtual bool CanShowWindows() const = 0;
  // Brings the program's windows to the front, when it has any.
  virtual void BringToFront() {}
  // The program's own windows. An application with windows runs the main window modally until
  // it is closed (true), and the configuration dialog, returning true with `data` updated when
  // the user confirmed it. One that cannot show windows returns false at once; the caller tells
  // the user in the program's own words (see CanShowWindows). The main window works on `task`,
  // the task of this run, handed down by the dispatcher; this layer only passes it on.
  virtual bool ExecuteMainWindow(TTask& /*task*/) { return false; }
  virtual bool ExecuteConfigDialog(TConfigDialogData& /*data*/) { return false; }

  // Drops the waiting messages of `receiver`, and ends Run when it is the main receiver.
  void DiscardMessages(const TMessageReceiver& receiver);
  // Wakes a wait of Run or MsgWaitForThread so that it looks at its conditions again; any
  // thread. An implementation with an event loop of its own extends it to wake that loop.
  virtual void WakeUp();

 protected:
  // Called after the title changed, for an implementation that shows it.
  virtual void TitleChanged() {}

 private:
  struct Message {
    uint64_t sequence;
    TMessageReceiver* receiver;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t time;
  };
  std::optional<Message> TakeMessage(uint64_t postedBefore);
  void Dispatch(const Message& message);

  std::string title_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::deque<Message> queue_;
  uint64_t nextSequence_ = 0;
  const TMessageReceiver* mainReceiver_ = nullptr;
  std::atomic<bool> terminated_{false};
  std::atomic<uint32_t> messageTime_{0};
};

// The current application. Until one is set, a headless application is created on first use.
TApplication& Application();
// Makes `application` the current one and destroys the previous one (with its waiting
// messages). User-interface thread, while no other thread uses the application.
void SetApplication(std::unique_ptr<TApplication> application);

}  // namespace sekuvo
