// Top-level windows of the user's desktop session (EnumWindows, GetWindowText, GetClassName,
// FindWindow), and the system's own message box where it has one (MessageBoxW).
//
// On POSIX these are the X11 client windows when $DISPLAY names a reachable X server: the
// title is _NET_WM_NAME (else WM_NAME), the class the class part of WM_CLASS. Without a display
// there are no windows. The X library is loaded at run time, so the program needs it neither to
// build nor to start. Any thread may call these functions; searches run one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sekuvo::os {

// A window identifier (an X11 window id on POSIX); kNoWindow is none.
using WindowHandle = uintptr_t;
inline constexpr WindowHandle kNoWindow = 0;

struct TopLevelWindow {
  WindowHandle handle = kNoWindow;
  std::string title;
  std::string className;
};

// The top-level windows in the order the desktop lists them; empty without a display.
std::vector<TopLevelWindow> EnumTopLevelWindows();

// FindWindow: the first top-level window whose class and title equal `className` and `title`,
// compared without regard to ASCII case; an empty text matches any. kNoWindow when none does.
WindowHandle FindTopLevelWindow(const std::string& className, const std::string& title);

// Shows `text` in the system's own message box (MessageBoxW) with `flags`, the MB_* values of the
// Windows API, and sets `button` to the ID* of the button pressed. False when the system has no
// such box or it cannot be shown here: always on POSIX (the application shows its boxes its own
// way), and on Windows when SEKUVO_HEADLESS=1 asks for a run without windows or the process has
// no desktop a person sees (a service). Blocks until the box is closed; any thread.
bool ShowSystemMessageBox(const std::string& text, const std::string& caption, uint32_t flags,
                          int& button);

}  // namespace sekuvo::os
