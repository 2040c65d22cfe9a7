// The display check: a connection to the Wayland compositor's socket, or an X display opened
// and closed again through Xlib.
#include "os/Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "os/Files.h"
#include "os/posix/X11Library.h"

namespace sekuvo::os {
namespace {

// A socket file may outlast its compositor, so only a successful connect counts as reachable.
bool WaylandReachable() {
  std::string name = GetEnvironmentVariable("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  // A relative name is a socket in XDG_RUNTIME_DIR; an absolute one is used as it stands.
  if (name.front() != '/') {
    const std::string runtimeDir = GetEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.empty()) return false;
    name = runtimeDir + "/" + name;
  }
  sockaddr_un address{};
  // The path must fit with its terminating null, which the copy below includes; a name exactly as
  // long as sun_path is refused.
  if (name.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const bool connected =
      ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return connected;
}

bool X11Reachable() {
  const std::string name = GetEnvironmentVariable("DISPLAY");
  if (name.empty()) return false;
  const x11::Api* x = LoadX11();
  if (x == nullptr) return false;
  x11::Display* display = x->OpenDisplay(name.c_str());
  if (display == nullptr) return false;
  x->CloseDisplay(display);
  return true;
}

// Qt's first platform choice: "wayland;xcb" lists fall-backs, ":" starts a platform's options.
std::string QtPlatform() {
  const std::string platforms = GetEnvironmentVariable("QT_QPA_PLATFORM");
  // Without a separator find_first_of gives npos and substr keeps the whole value; an unset
  // variable gives an empty text.
  return platforms.substr(0, platforms.find_first_of(";:"));
}

}  // namespace

bool DisplayAvailable() {
  // Tested first, so that it overrides every platform setting and no connection is tried.
  if (GetEnvironmentVariable("SEKUVO_HEADLESS") == "1") return false;
  const std::string platform = QtPlatform();
  if (platform == "offscreen") return false;
  if (platform == "xcb") return X11Reachable();
  // A prefix test, so that variants such as "wayland-egl" count too.
  if (platform.rfind("wayland", 0) == 0) return WaylandReachable();
  // Another named platform is taken at its word, without a probe. Only when none is named are both
  // display systems tried, Wayland first.
  if (!platform.empty()) return true;
  return WaylandReachable() || X11Reachable();
}

// Looks only at the variable; the X server may still be unreachable.
bool XDisplayNamed() { return !GetEnvironmentVariable("DISPLAY").empty(); }

}  // namespace sekuvo::os
