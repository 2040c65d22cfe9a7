// The calling program's window, found by its title.
//
// A calling program names its window with the parameter WindowTitleOfParent; the window found
// becomes the parent of the mail program's dialogs. The search runs over the top-level windows
// of the desktop session (os/Windows.h); without a display there are none. Any thread.
#pragma once

#include <string>

#include "os/Windows.h"

namespace sekuvo {

// The state of one window search: the wanted title and class in upper case (empty: any) and
// the first window that matched.
struct TEnumWindowsFindData {
  std::string Title;
  std::string ClassName;
  os::WindowHandle Found = os::kNoWindow;
};

// The first top-level window whose whole title equals `title`, compared without case; a title
// that is only a prefix of the real one does not match. kNoWindow when none does.
os::WindowHandle FindWindowByTitle(const std::string& title);

// True while `window` is a top-level window of the session (IsWindow).
bool IsWindow(os::WindowHandle window);

}  // namespace sekuvo
