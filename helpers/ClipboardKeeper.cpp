// sekuvo-clipboard: keeps a text on the X11 clipboard after the program that put it there has
// ended. On X11 the clipboard is served by the program that owns it, so it empties when that
// program exits; Sekuvo starts this helper as it ends.
//
// The helper reads the text (UTF-8) from standard input, takes the CLIPBOARD selection and then
// - where a clipboard manager runs (an owner of the CLIPBOARD_MANAGER selection), asks it to
//   save the clipboard (SAVE_TARGETS), serves its requests until it has done so, and exits;
//   standard output reads "manager";
// - otherwise it moves into the background: the foreground process prints the process id of
//   the one that serves the text and exits, and that process answers requests for the text
//   until something else takes the clipboard or the display goes away.
// Exit code 0 when the text is kept, 1 when it is not (no display, no text, or the selection
// could not be taken). Under Wayland this serves the X11 side (Xwayland), which the compositor
// passes on to Wayland programs. No shell, no arguments; the text never appears on a command line.
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Longest text kept: far more than an address, small enough for one property.
constexpr size_t kMaxText = size_t{64} * 1024;
// How long a clipboard manager may take to save the text.
constexpr int kManagerTimeoutSeconds = 3;

struct Atoms {
  xcb_atom_t clipboard, manager, saveTargets, targets, multiple, atomPair, utf8, text, textPlain,
      textPlainUtf8, timestamp, property;
};

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                    nullptr),
      &std::free);
  return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

class Keeper {
 public:
  Keeper(xcb_connection_t* connection, std::string text)
      : connection_(connection), text_(std::move(text)) {}

  bool Open() {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr) return false;
    window_ = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    atoms_ =
        Atoms{Intern(connection_, "CLIPBOARD"),    Intern(connection_, "CLIPBOARD_MANAGER"),
              Intern(connection_, "SAVE_TARGETS"), Intern(connection_, "TARGETS"),
              Intern(connection_, "MULTIPLE"),     Intern(connection_, "ATOM_PAIR"),
              Intern(connection_, "UTF8_STRING"),  Intern(connection_, "TEXT"),
              Intern(connection_, "text/plain"),   Intern(connection_, "text/plain;charset=utf-8"),
              Intern(connection_, "TIMESTAMP"),    Intern(connection_, "SEKUVO_CLIPBOARD")};
    return atoms_.clipboard != XCB_ATOM_NONE;
  }

  // Takes the clipboard with a real server time, as selection owners must.
  bool TakeClipboard() {
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, atoms_.property,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    for (;;) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
          xcb_wait_for_event(connection_), &std::free);
      if (!event) return false;
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
        time_ = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
        break;
      }
    }
    xcb_set_selection_owner(connection_, window_, atoms_.clipboard, time_);
    return SelectionOwner(connection_, atoms_.clipboard) == window_;
  }

  bool ManagerRuns() const { return SelectionOwner(connection_, atoms_.manager) != XCB_NONE; }

  // Asks the clipboard manager to save the clipboard and serves it until it has.
  bool HandToManager() {
    xcb_convert_selection(connection_, window_, atoms_.manager, atoms_.saveTargets, atoms_.property,
                          time_);
    xcb_flush(connection_);
    const time_t deadline = std::time(nullptr) + kManagerTimeoutSeconds;
    while (std::time(nullptr) < deadline) {
      if (!WaitForEvent(1)) continue;
      while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_NOTIFY) {
          auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
          if (notify->selection == atoms_.manager) return notify->property != XCB_NONE;
        } else if (type == XCB_SELECTION_REQUEST) {
          Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
        }
      }
      if (xcb_connection_has_error(connection_)) return false;
    }
    return false;
  }

  // Serves the text until another program takes the clipboard or the display goes away.
  void Serve() {
    while (xcb_generic_event_t* raw = xcb_wait_for_event(connection_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      const uint8_t type = event->response_type & 0x7F;
      if (type == XCB_SELECTION_CLEAR) return;
      if (type == XCB_SELECTION_REQUEST) {
        Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
      }
    }
  }

 private:
  bool WaitForEvent(int seconds) const {
    const int fd = xcb_get_file_descriptor(connection_);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{seconds, 0};
    return select(fd + 1, &readable, nullptr, nullptr, &timeout) > 0;
  }

  bool IsTextTarget(xcb_atom_t target) const {
    return target == atoms_.utf8 || target == atoms_.text || target == atoms_.textPlainUtf8 ||
           ((target == XCB_ATOM_STRING || target == atoms_.textPlain) && IsAscii(text_));
  }

  // Writes `target` of the clipboard into `property` of `requestor`; false when it has none.
  bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (target == atoms_.targets) {
      std::vector<xcb_atom_t> targets{atoms_.targets, atoms_.multiple,      atoms_.timestamp,
                                      atoms_.utf8,    atoms_.textPlainUtf8, atoms_.text};
      if (IsAscii(text_)) {
        targets.push_back(XCB_ATOM_STRING);
        targets.push_back(atoms_.textPlain);
      }
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                          32, static_cast<uint32_t>(targets.size()), targets.data());
      return true;
    }
    if (target == atoms_.timestamp) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                          32, 1, &time_);
      return true;
    }
    if (!IsTextTarget(target)) return false;
    const xcb_atom_t type = target == atoms_.text ? atoms_.utf8 : target;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                        static_cast<uint32_t>(text_.size()), text_.data());
    return true;
  }

  // MULTIPLE: the property holds pairs of a target and a property; each failed pair's
  // property becomes None.
  bool ConvertMultiple(xcb_window_t requestor, xcb_atom_t property) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, requestor, property, atoms_.atomPair, 0, 1024),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32) return false;
    auto* pairs = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const auto count = static_cast<size_t>(xcb_get_property_value_length(reply.get()) / 4);
    std::vector<xcb_atom_t> answered(pairs, pairs + count);
    for (size_t i = 0; i + 1 < count; i += 2) {
      if (!Convert(requestor, answered[i], answered[i + 1])) answered[i + 1] = XCB_NONE;
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atomPair,
                        32, static_cast<uint32_t>(answered.size()), answered.data());
    return true;
  }

  void Answer(const xcb_selection_request_event_t& request) {
    // An old client may leave the property out: the target names it then.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool converted = false;
    if (request.selection == atoms_.clipboard) {
      converted = request.target == atoms_.multiple
                      ? ConvertMultiple(request.requestor, property)
                      : Convert(request.requestor, request.target, property);
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = converted ? property : xcb_atom_t{XCB_NONE};
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  std::string text_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_timestamp_t time_ = XCB_CURRENT_TIME;
  Atoms atoms_{};
};

// Detaches the serving process from the program that started the helper: its own session, and
// no standard streams of the caller kept open (a caller reading them would wait for ever).
void Detach() {
  setsid();
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  if (null > STDERR_FILENO) close(null);
}

}  // namespace

int main() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (text.empty() || text.size() > kMaxText) return 1;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const auto leave = [connection](int code) {
    xcb_disconnect(connection);
    return code;
  };
  if (xcb_connection_has_error(connection)) return leave(1);
  Keeper keeper(connection, std::move(text));
  if (!keeper.Open() || !keeper.TakeClipboard()) return leave(1);
  if (keeper.ManagerRuns() && keeper.HandToManager()) {
    std::puts("manager");
    return leave(0);
  }
  std::fflush(stdout);
  const pid_t server = fork();
  if (server < 0) return leave(1);
  if (server > 0) {
    // The connection now belongs to the serving process: leave without closing it.
    std::printf("%d\n", static_cast<int>(server));
    std::fflush(stdout);
    _exit(0);
  }
  Detach();
  keeper.Serve();
  return leave(0);
}
