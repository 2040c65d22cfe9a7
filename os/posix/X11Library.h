// The X library (libX11), loaded at run time: the few Xlib types and entry points the program
// uses, as Xlib declares them. The program needs the library neither to build nor to start.
// The entry points are loaded once and shared read-only; any thread may use them, each with a
// display connection of its own.
#pragma once

namespace sekuvo::os {

namespace x11 {
struct Display;
using Window = unsigned long;
using Atom = unsigned long;
using ErrorHandler = int (*)(Display*, void*);
constexpr int kSuccess = 0;
constexpr int kFalse = 0;
constexpr int kTrue = 1;
constexpr Atom kAnyPropertyType = 0;
constexpr Atom kAtomWindow = 33;   // XA_WINDOW
constexpr Atom kAtomWmName = 39;   // XA_WM_NAME
constexpr Atom kAtomWmClass = 67;  // XA_WM_CLASS

struct Api {
  Display* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(Display*) = nullptr;
  Window (*DefaultRootWindow)(Display*) = nullptr;
  Atom (*InternAtom)(Display*, const char*, int) = nullptr;
  int (*GetWindowProperty)(Display*, Window, Atom, long, long, int, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  int (*Free)(void*) = nullptr;
  ErrorHandler (*SetErrorHandler)(ErrorHandler) = nullptr;
};
}  // namespace x11

// The X library's entry points, loaded once and kept for the life of the process; nullptr
// when the library or one of its functions is missing. Any thread.
const x11::Api* LoadX11();

}  // namespace sekuvo::os
