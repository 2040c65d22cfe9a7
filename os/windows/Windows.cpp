// Top-level windows of the desktop through EnumWindows and FindWindowW, and the system's own
// message box (MessageBoxW).
#include "os/Windows.h"

#include <string>
#include <vector>

#include "os/Display.h"
#include "os/windows/Win32.h"
#include "os/windows/WindowsSupport.h"

namespace sekuvo::os {
namespace {

// Longest title or class name read; longer titles are cut (GetWindowTextW does the same).
constexpr int kMaxWindowText = 1024;

std::string WindowText(HWND window, int(WINAPI* read)(HWND, LPWSTR, int)) {
  std::wstring buffer(kMaxWindowText, L'\0');
  const int length = read(window, buffer.data(), kMaxWindowText);
  return length > 0 ? windows::ToUtf8(std::wstring_view(buffer.data(), length)) : std::string();
}

BOOL CALLBACK AddWindow(HWND window, LPARAM context) {
  // EnumWindows hands back the list it was given as its integer argument.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto& windows = *reinterpret_cast<std::vector<TopLevelWindow>*>(context);
  windows.push_back({reinterpret_cast<WindowHandle>(window), WindowText(window, GetWindowTextW),
                     WindowText(window, GetClassNameW)});
  return TRUE;
}

// A name for FindWindowW: nullptr for "any", else the wide text; false when it cannot be named.
bool SearchName(const std::string& text, std::wstring& wide, const wchar_t*& name) {
  name = nullptr;
  if (text.empty()) return true;
  if (!windows::ToWide(text, wide)) return false;
  name = wide.c_str();
  return true;
}

}  // namespace

std::vector<TopLevelWindow> EnumTopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

WindowHandle FindTopLevelWindow(const std::string& className, const std::string& title) {
  std::wstring wideClass, wideTitle;
  const wchar_t* classArgument = nullptr;
  const wchar_t* titleArgument = nullptr;
  if (!SearchName(className, wideClass, classArgument) ||
      !SearchName(title, wideTitle, titleArgument)) {
    return kNoWindow;
  }
  return reinterpret_cast<WindowHandle>(FindWindowW(classArgument, titleArgument));
}

bool ShowSystemMessageBox(const std::string& text, const std::string& caption, uint32_t flags,
                          int& button) {
  if (!DisplayAvailable()) return false;
  std::wstring wideText, wideCaption;
  if (!windows::ToWide(text, wideText) || !windows::ToWide(caption, wideCaption)) return false;
  const int pressed = MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), flags);
  if (pressed == 0) return false;
  button = pressed;
  return true;
}

}  // namespace sekuvo::os
