/*
 * Fills a table of Xlib function pointers from libX11 at run time, and hands it out only when
 * every lookup succeeded.
 */
#include "os/posix/X11Library.h"

#include <dlfcn.h>

namespace sekuvo::os {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

const x11::Api* LoadX11() {
  // The static initializer runs once even with concurrent callers, and a failure is kept too:
  // later calls return nullptr without another attempt.
  static const x11::Api* const api = []() -> const x11::Api* {
    // The handle is never closed, because the table's pointers lead into the library.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static x11::Api loaded;
    // The chain stops at the first missing symbol.
    const bool complete = Resolve(library, "XOpenDisplay", loaded.OpenDisplay) &&
                          Resolve(library, "XCloseDisplay", loaded.CloseDisplay) &&
                          Resolve(library, "XDefaultRootWindow", loaded.DefaultRootWindow) &&
                          Resolve(library, "XInternAtom", loaded.InternAtom) &&
                          Resolve(library, "XGetWindowProperty", loaded.GetWindowProperty) &&
                          Resolve(library, "XQueryTree", loaded.QueryTree) &&
                          Resolve(library, "XFree", loaded.Free) &&
                          Resolve(library, "XSetErrorHandler", loaded.SetErrorHandler);
    return complete ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace sekuvo::os
