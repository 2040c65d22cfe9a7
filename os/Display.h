// Whether this run can show windows to a person: the choice between the program's window
// back end and its headless one.
//
// No windows when SEKUVO_HEADLESS=1 asks for a headless run. Otherwise Qt's platform decides
// when QT_QPA_PLATFORM names one (its first choice, "xcb" or "wayland" as in the next rule;
// "offscreen" has no screen, so nobody could answer a box there and it counts as none; another
// platform, such as "vnc" or "eglfs", is taken as Qt's own display). Without it a display counts
// only when it can be reached now: the compositor's socket of $WAYLAND_DISPLAY (relative names
// in $XDG_RUNTIME_DIR) accepts a connection, or the X server of $DISPLAY opens through the X
// library loaded at run time. A display that is named but cannot be reached is none, so that
// the run goes on headless instead of failing to start. Any thread; it opens and closes one
// connection per display it tries.
#pragma once

namespace sekuvo::os {

bool DisplayAvailable();

// True when the session names an X display ($DISPLAY is set), so that an X client such as the
// clipboard keeper can serve there; under Wayland that is the compositor's Xwayland. It does
// not try to reach the display.
bool XDisplayNamed();

}  // namespace sekuvo::os
