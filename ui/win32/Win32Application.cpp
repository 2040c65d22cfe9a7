#include "ui/win32/Win32Application.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "os/System.h"
#include "ui/EventGuard.h"
#include "ui/FMain.h"
#include "ui/GetPrefs.h"
#include "ui/win32/Win32FormView.h"
// <windows.h> last: its macros (MB_OK, IDOK, PostMessage, ...) would rename the program's own
// names in the headers above.
// clang-format off
#include "os/windows/WindowsSupport.h"
#include "ui/win32/Win32Ui.h"
// clang-format on

namespace sekuvo {
namespace {

using os::windows::ToUtf8;

// The message that carries a wake-up to the message-only window.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr const wchar_t* kWakeWindowClass = L"SekuvoWakeWindow";

// The longest name a file dialog hands back: the longest path the wide calls take.
constexpr size_t kMaxDialogPath = 32768;

// The clipboard may be held by another program for a moment.
constexpr int kClipboardAttempts = 10;
constexpr DWORD kClipboardRetryMs = 20;

// Wide text of `text`; text that is not UTF-8 gives the Unicode replacement characters rather
// than nothing, since it is only shown.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  if (os::windows::ToWide(text, wide)) return wide;
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The filter of the common dialogs: description and patterns, each closed by a zero character,
// and one more zero at the end.
std::wstring DialogFilter(const std::string& filter) {
  std::wstring result;
  for (const TFileFilter& entry : ParseFileFilter(filter)) {
    std::string patterns;
    for (const std::string& pattern : entry.patterns) {
      if (!patterns.empty()) patterns += ';';
      patterns += pattern;
    }
    result += Wide(entry.description);
    result += L'\0';
    result += Wide(patterns);
    result += L'\0';
  }
  result += L'\0';
  return result;
}

BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM /*unused*/) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

// The message-only window that receives the wake-ups, made on the user-interface thread.
class TWin32Application::TWakeWindow {
 public:
  explicit TWakeWindow(TWin32Application& application) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TWakeWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWakeWindowClass;
    RegisterClassExW(&windowClass);
    handle_ = CreateWindowExW(0, kWakeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&application));
  }
  ~TWakeWindow() { DestroyWindow(handle_); }
  TWakeWindow(const TWakeWindow&) = delete;
  TWakeWindow& operator=(const TWakeWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWakeMessage) return DefWindowProcW(window, message, wParam, lParam);
    // The window keeps its application in its user data, set when it was made.
    auto* application =
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        reinterpret_cast<TWin32Application*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (application != nullptr) application->Woken();
    return 0;
  }

  HWND handle_ = nullptr;
};

// Only the Windows messages are delivered at the current modal depth while this object lives.
class TWin32Application::TWindowsMessagesOnly {
 public:
  explicit TWindowsMessagesOnly(TWin32Application& application)
      : application_(application), previous_(application.windowsOnlyDepth_) {
    application_.windowsOnlyDepth_ = application_.modalDepth_;
  }
  ~TWindowsMessagesOnly() {
    application_.windowsOnlyDepth_ = previous_;
    // The messages that arrived meanwhile get a wake-up of their own, for whichever loop runs
    // next.
    if (std::exchange(application_.dispatchDeferred_, false)) application_.PostWakeMessage();
  }
  TWindowsMessagesOnly(const TWindowsMessagesOnly&) = delete;
  TWindowsMessagesOnly& operator=(const TWindowsMessagesOnly&) = delete;

 private:
  TWin32Application& application_;
  int previous_;
};

TWin32Application::TModalLoop::TModalLoop(TWin32Application& application)
    : application_(application) {
  if (application_.IsUserInterfaceThread()) ++application_.modalDepth_;
}

TWin32Application::TModalLoop::~TModalLoop() {
  if (application_.IsUserInterfaceThread()) --application_.modalDepth_;
}

TWin32Application::TWin32Application() : threadId_(GetCurrentThreadId()) {
  // The common dialogs and the taskbar's button are COM objects of this thread's apartment.
  comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  wakeWindow_ = std::make_unique<TWakeWindow>(*this);
}

TWin32Application::~TWin32Application() {
  wakeWindow_.reset();
  if (comInitialized_) CoUninitialize();
}

bool TWin32Application::IsUserInterfaceThread() const { return GetCurrentThreadId() == threadId_; }

// ---- Messages -----------------------------------------------------------------------------

void TWin32Application::WakeUp() {
  TApplication::WakeUp();
  PostWakeMessage();
}

void TWin32Application::PostWakeMessage() {
  if (!wakePending_.exchange(true)) PostMessageW(wakeWindow_->Handle(), kWakeMessage, 0, 0);
}

void TWin32Application::Woken() {
  wakePending_ = false;
  // A stop requested from outside closes the windows, so that the run's loop can end.
  if (os::StopRequested()) EnumThreadWindows(threadId_, CloseThreadWindow, 0);
  if (windowsOnlyDepth_ >= 0 && modalDepth_ <= windowsOnlyDepth_) {
    if (MessagesWaiting()) dispatchDeferred_ = true;
    return;
  }
  try {
    TApplication::ProcessMessages();
  } catch (const std::exception& error) {
    // The messages after the failing one get a wake-up of their own.
    PostWakeMessage();
    ShowDefaultErrorBox(error);
  }
}

void TWin32Application::PumpWindowsMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the loop that waits for it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // Tab, Enter and Escape of a dialog work while the program processes its messages, so that
    // Annuleren and Escape reach a window that is busy.
    HWND active = GetActiveWindow();
    if (active != nullptr && IsDialogMessageW(active, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void TWin32Application::ProcessMessages() {
  TApplication::ProcessMessages();
  if (!IsUserInterfaceThread()) return;
  TWindowsMessagesOnly windowsOnly(*this);
  PumpWindowsMessages();
}

TWaitResult TWin32Application::MsgWaitForThread(const TThread& thread, uint32_t timeoutMs) {
  if (timeoutMs == 0 || !IsUserInterfaceThread()) {
    return TApplication::MsgWaitForThread(thread, timeoutMs);
  }
  TWaitResult result = TApplication::MsgWaitForThread(thread, 0);
  if (result != TWaitResult::kTimeout) return result;
  TWindowsMessagesOnly windowsOnly(*this);
  // The wait ends with the first message of the thread's queue: a wake-up (a posted message,
  // the thread's end), input, or the time-out.
  const DWORD waited =
      MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  PumpWindowsMessages();
  result = TApplication::MsgWaitForThread(thread, 0);
  if (result != TWaitResult::kTimeout) return result;
  // Input for the windows counts as a message that arrived.
  return waited == WAIT_TIMEOUT ? TWaitResult::kTimeout : TWaitResult::kMessage;
}

// ---- Title and windows --------------------------------------------------------------------

void TWin32Application::SetTitleWindow(uintptr_t window) {
  titleWindow_ = window;
  TitleChanged();
}

void TWin32Application::TitleChanged() {
  // The window was made by the program and is an HWND.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (auto* window = reinterpret_cast<HWND>(titleWindow_.load())) {
    SetWindowTextW(window, Wide(Title()).c_str());
  }
}

uintptr_t TWin32Application::OwnerWindow() const {
  if (IsUserInterfaceThread()) {
    if (HWND active = GetActiveWindow()) return reinterpret_cast<uintptr_t>(active);
  }
  return titleWindow_;
}

void TWin32Application::BringToFront() {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (auto* window = reinterpret_cast<HWND>(OwnerWindow())) SetForegroundWindow(window);
}

std::optional<TPoint> TWin32Application::CursorPos() const {
  POINT position{};
  if (!GetCursorPos(&position)) return std::nullopt;
  return TPoint{position.x, position.y};
}

bool TWin32Application::SetClipboardText(const std::string& text) {
  const std::wstring wide = Wide(text);
  bool opened = false;
  for (int attempt = 0; attempt < kClipboardAttempts && !opened; ++attempt) {
    opened = OpenClipboard(wakeWindow_->Handle()) != FALSE;
    if (!opened) Sleep(kClipboardRetryMs);
  }
  if (!opened) return false;
  bool placed = false;
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  if (EmptyClipboard()) {
    // The clipboard takes the memory over once SetClipboardData accepts it, and keeps the text
    // after the program has ended.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
      if (void* target = GlobalLock(memory)) {
        std::memcpy(target, wide.c_str(), bytes);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      }
      if (!placed) GlobalFree(memory);
    }
  }
  CloseClipboard();
  return placed;
}

// ---- Message boxes ------------------------------------------------------------------------

void TWin32Application::EchoBox(const std::string& text, const std::string& caption) {
  std::lock_guard<std::mutex> lock(echoMutex_);
  std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

int TWin32Application::MessageBox(const std::string& text, const std::string& caption,
                                  uint32_t flags) {
  EchoBox(text, caption);
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* owner = reinterpret_cast<HWND>(OwnerWindow());
  // Without a window of the program the box still blocks the program's other windows.
  const UINT style = flags | (owner == nullptr ? MB_TASKMODAL : 0);
  TModalLoop modal(*this);
  const int pressed = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), style);
  return pressed == 0 ? FirstButtonOf(flags) : pressed;
}

// ---- File dialogs -------------------------------------------------------------------------

bool TWin32Application::ExecuteOpenDialog(TFileDialog& dialog) {
  return RunFileDialog(dialog, false);
}

bool TWin32Application::ExecuteSaveDialog(TFileDialog& dialog) {
  return RunFileDialog(dialog, true);
}

bool TWin32Application::RunFileDialog(TFileDialog& dialog, bool save) {
  const std::wstring filter = DialogFilter(dialog.filter);
  const std::wstring title = Wide(dialog.title);
  const std::wstring initialDir = Wide(dialog.initialDir);
  const std::wstring defaultExt = Wide(dialog.defaultExt);
  std::wstring name = Wide(dialog.fileName);
  name.resize(kMaxDialogPath, L'\0');

  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  request.hwndOwner = reinterpret_cast<HWND>(OwnerWindow());
  request.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  request.nFilterIndex = static_cast<DWORD>(std::max(dialog.filterIndex, 1));
  request.lpstrFile = name.data();
  request.nMaxFile = static_cast<DWORD>(name.size());
  request.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  request.lpstrTitle = title.empty() ? nullptr : title.c_str();
  request.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  request.Flags = dialog.options | OFN_EXPLORER | OFN_ENABLESIZING;

  TModalLoop modal(*this);
  const BOOL chosen = save ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request);
  if (!chosen) return false;
  dialog.fileName = ToUtf8(std::wstring_view(name.c_str()));
  dialog.filterIndex = std::max(static_cast<int>(request.nFilterIndex), 1);
  return true;
}

// ---- The program's windows ----------------------------------------------------------------

bool TWin32Application::ExecuteMainWindow(TTask& task) {
  TMainForm form(task);
  TWin32FormView view(form, *this);
  view.RunModal(0);
  return true;
}

bool TWin32Application::ExecuteConfigDialog(TConfigDialogData& data) {
  TSelectProductDialog dialog;
  FillConfigDialog(dialog, data);
  TWin32FormView view(dialog, *this);
  if (view.RunModal(OwnerWindow()) != mrOk || !dialog.Confirmed()) return false;
  TakeConfigDialog(dialog, data);
  return true;
}

}  // namespace sekuvo
