// The address on the clipboard outlives the program: a quiet run on an X11 display (Xvfb) that
// is set to put the office's address on the clipboard ends, the clipboard still gives the
// address (read with xclip), and the process that kept it goes once something else takes the
// clipboard.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

const std::string kAddress = "ontvangst@zebdal.example";

bool Installed(const char* program) {
  return std::filesystem::exists(std::string("/usr/bin/") + program);
}

// Runs `arguments` with DISPLAY set and `input` on standard input; its standard output. A
// program that leaves a process of its own serving the clipboard (xclip -i) gets no output to
// write to, so that nothing waits for that process.
std::string RunWithDisplay(const std::string& display, const std::vector<std::string>& arguments,
                           const std::string& input = {}, bool output = true) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    if (output) {
      dup2(out[1], STDOUT_FILENO);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const ssize_t written = input.empty() ? 0 : write(in[1], input.data(), input.size());
  close(in[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return written < 0 ? std::string() : text;
}

// A process that has ended (or only waits to be collected).
bool Gone(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string ignored;
  std::string state;
  if (!(status >> ignored >> ignored >> state)) return true;
  return state == "Z" || state == "X";
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A clipboard manager as the desktop's is one, as freedesktop.org's clipboard manager
// convention has it: it owns CLIPBOARD_MANAGER and, asked to SAVE_TARGETS, reads the clipboard's
// UTF8_STRING and answers. It keeps what it saved; serving it on is not its job here.
class FakeClipboardManager {
 public:
  explicit FakeClipboardManager(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    manager_ = Atom(connection_, "CLIPBOARD_MANAGER");
    xcb_set_selection_owner(connection_, window_, manager_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeClipboardManager() {
    stop_ = true;
    thread_.join();
    xcb_disconnect(connection_);
  }

  std::string Saved() {
    std::lock_guard<std::mutex> lock(mutex_);
    return saved_;
  }

 private:
  void Run() {
    const xcb_atom_t clipboard = Atom(connection_, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(connection_, "UTF8_STRING");
    const xcb_atom_t property = Atom(connection_, "MANAGER_SAVED");
    xcb_selection_request_event_t request{};
    bool saving = false;
    while (!stop_) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
          xcb_poll_for_event(connection_), &std::free);
      if (!event) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const uint8_t type = event->response_type & 0x7F;
      if (type == XCB_SELECTION_REQUEST && !saving) {
        request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
        saving = true;
        xcb_convert_selection(connection_, window_, clipboard, utf8, property, request.time);
        xcb_flush(connection_);
      } else if (type == XCB_SELECTION_NOTIFY && saving) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 1, window_, property, XCB_ATOM_ANY, 0, 1024),
                nullptr),
            &std::free);
        if (reply) {
          std::lock_guard<std::mutex> lock(mutex_);
          saved_.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                        static_cast<size_t>(xcb_get_property_value_length(reply.get())));
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
        saving = false;
      }
    }
  }

  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_atom_t manager_ = XCB_ATOM_NONE;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string saved_;
  std::thread thread_;
};

class ClipboardAfterTheEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("Xvfb") || !Installed("xclip")) GTEST_SKIP() << "Xvfb and xclip are needed";
    if (!std::filesystem::exists(std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo/sekuvo-clipboard")) {
      GTEST_SKIP() << "built without the windows";
    }
    server_ =
        std::make_unique<VirtualDisplay>(std::vector<std::string>{"-screen", "0", "640x480x24"});
    display_ = server_->Name();
    ASSERT_FALSE(display_.empty()) << server_->Report();
  }

  void TearDown() override {
    // The display's end also ends every client still serving a selection on it.
    server_.reset();
  }

  // A quiet run that hands the questionnaire to the recording mail program and puts the address
  // on the clipboard; the session log.
  std::string SendWithTheAddressOnTheClipboard() {
    home_.WriteMachineHive(
        "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\"DLLPath\"=\"" +
        std::string(SEKUVO_RECORDING_MAPI) + "\"\r\n\r\n");
    home_.WriteUserHive(
        "[" + std::string(kPreferencesKey) +
        "]\r\n\"Remember\"=dword:00000001\r\n\"AddressHandling\"=dword:00000001\r\n");
    home_.SetEnvironment("SEKUVO_MAPI_RECORD", home_.At("record.txt"));
    home_.SetEnvironment("SEKUVO_HEADLESS", "0");
    home_.SetEnvironment("DISPLAY", display_);
    const std::string questionnaire =
        home_.WriteFile("data/opgave.xml", "<opgave><omzet>987</omzet></opgave>\r\n");
    const std::string log = home_.At("data/sekuvo.log");

    const ProgramResult result =
        home_.Run({"/QuietStartup", "/UnattendedExec", "/AddressRecipient:" + kAddress,
                   "/LogFile:" + log, questionnaire});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    return home_.ReadFile("data/sekuvo.log");
  }

  std::unique_ptr<VirtualDisplay> server_;
  std::string display_;
  ProgramHome home_;
};

TEST_F(ClipboardAfterTheEnd, KeepsTheAddressUntilSomethingElseTakesTheClipboard) {
  const std::string text = SendWithTheAddressOnTheClipboard();
  EXPECT_EQ(RunWithDisplay(display_, {"/usr/bin/xclip", "-selection", "clipboard", "-o"}),
            kAddress);
  const std::string kept = "Clipboard text kept by process ";
  const size_t at = text.find(kept);
  ASSERT_NE(at, std::string::npos) << text;
  const int keeper = std::stoi(text.substr(at + kept.size()));
  EXPECT_FALSE(Gone(keeper));

  // Something else takes the clipboard: the keeper goes.
  RunWithDisplay(display_, {"/usr/bin/xclip", "-selection", "clipboard", "-i"}, "ander", false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Gone(keeper) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(Gone(keeper));
  EXPECT_EQ(RunWithDisplay(display_, {"/usr/bin/xclip", "-selection", "clipboard", "-o"}), "ander");
}

TEST_F(ClipboardAfterTheEnd, HandsTheAddressToTheClipboardManager) {
  FakeClipboardManager manager(display_);
  const std::string log = SendWithTheAddressOnTheClipboard();
  EXPECT_THAT(log, ::testing::HasSubstr("Clipboard text handed to the clipboard manager"));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Clipboard text kept by process")));
  EXPECT_EQ(manager.Saved(), kAddress);
}

}  // namespace
}  // namespace sekuvo::test
