// Top-level windows through Xlib, loaded with dlopen when a display is named.
//
// The window list is the window manager's _NET_CLIENT_LIST, or the root window's children
// when no window manager keeps one. Windows may vanish while they are read; the X errors that
// causes are ignored for the duration of a search (Xlib's default handler would end the
// program), and such a window simply has no title or class.
#include "os/Windows.h"

#include <mutex>
#include <string>
#include <vector>

#include "formats/Ascii.h"
#include "os/Files.h"
#include "os/posix/X11Library.h"

namespace sekuvo::os {
namespace {

// Longest property read, in 32-bit units: window titles and lists beyond this are cut.
constexpr long kMaxPropertyLength = 65536;

int IgnoreXError(x11::Display*, void*) { return 0; }

// One open display with X errors ignored, for one search.
class DisplaySession {
 public:
  DisplaySession(const x11::Api& x, x11::Display* display)
      : x_(x), display_(display), previousHandler_(x.SetErrorHandler(IgnoreXError)) {}
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;
  ~DisplaySession() {
    // Closing flushes the last requests, so their errors still meet the quiet handler.
    x_.CloseDisplay(display_);
    x_.SetErrorHandler(previousHandler_);
  }

  // Reads a property and hands its items to `use` when they have `format` bits each. Xlib
  // returns 32-bit items as an array of long.
  template <typename Use>
  bool WithProperty(x11::Window window, x11::Atom property, x11::Atom type, int format,
                    Use use) const {
    x11::Atom actualType = 0;
    int actualFormat = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (property == 0 ||
        x_.GetWindowProperty(display_, window, property, 0, kMaxPropertyLength, x11::kFalse, type,
                             &actualType, &actualFormat, &items, &remaining,
                             &data) != x11::kSuccess ||
        !data) {
      return false;
    }
    const bool fits = actualFormat == format;
    if (fits) use(data, items);
    x_.Free(data);
    return fits;
  }

  std::string TextProperty(x11::Window window, x11::Atom property, x11::Atom type) const {
    std::string text;
    WithProperty(window, property, type, 8, [&](const unsigned char* data, unsigned long items) {
      text.assign(reinterpret_cast<const char*>(data), items);
    });
    return text;
  }

  std::vector<x11::Window> ClientWindows() const {
    std::vector<x11::Window> windows;
    const x11::Atom clientList = x_.InternAtom(display_, "_NET_CLIENT_LIST", x11::kTrue);
    const bool listed = WithProperty(Root(), clientList, x11::kAtomWindow, 32,
                                     [&](const unsigned char* data, unsigned long items) {
                                       const auto* ids =
                                           reinterpret_cast<const unsigned long*>(data);
                                       windows.assign(ids, ids + items);
                                     });
    return listed ? windows : RootChildren();
  }

  TopLevelWindow Describe(x11::Window window) const {
    TopLevelWindow result;
    result.handle = window;
    const x11::Atom utf8 = x_.InternAtom(display_, "UTF8_STRING", x11::kFalse);
    result.title = TextProperty(window, x_.InternAtom(display_, "_NET_WM_NAME", x11::kTrue), utf8);
    if (result.title.empty()) {
      result.title = TextProperty(window, x11::kAtomWmName, x11::kAnyPropertyType);
    }
    // WM_CLASS holds the instance name and the class name, each ended by a zero byte.
    const std::string wmClass = TextProperty(window, x11::kAtomWmClass, x11::kAnyPropertyType);
    const size_t split = wmClass.find('\0');
    result.className = split == std::string::npos ? wmClass : wmClass.substr(split + 1);
    if (!result.className.empty() && result.className.back() == '\0') result.className.pop_back();
    return result;
  }

 private:
  x11::Window Root() const { return x_.DefaultRootWindow(display_); }

  std::vector<x11::Window> RootChildren() const {
    x11::Window root = 0, parent = 0;
    x11::Window* children = nullptr;
    unsigned count = 0;
    std::vector<x11::Window> windows;
    if (x_.QueryTree(display_, Root(), &root, &parent, &children, &count) != 0 && children) {
      windows.assign(children, children + count);
    }
    if (children) x_.Free(children);
    return windows;
  }

  const x11::Api& x_;
  x11::Display* display_;
  x11::ErrorHandler previousHandler_;
};

std::mutex searchMutex;

}  // namespace

std::vector<TopLevelWindow> EnumTopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  const std::string displayName = GetEnvironmentVariable("DISPLAY");
  if (displayName.empty()) return windows;
  const x11::Api* x = LoadX11();
  if (!x) return windows;
  const std::lock_guard<std::mutex> lock(searchMutex);
  x11::Display* display = x->OpenDisplay(displayName.c_str());
  if (!display) return windows;
  const DisplaySession session(*x, display);
  for (const x11::Window window : session.ClientWindows()) {
    windows.push_back(session.Describe(window));
  }
  return windows;
}

WindowHandle FindTopLevelWindow(const std::string& className, const std::string& title) {
  for (const TopLevelWindow& window : EnumTopLevelWindows()) {
    if ((className.empty() || SameAsciiText(window.className, className)) &&
        (title.empty() || SameAsciiText(window.title, title))) {
      return window.handle;
    }
  }
  return kNoWindow;
}

// POSIX desktops have no message box of the system's own.
bool ShowSystemMessageBox(const std::string&, const std::string&, uint32_t, int&) { return false; }

}  // namespace sekuvo::os
