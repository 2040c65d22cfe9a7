// The program, quiet and unattended, with the desktop's real portals running on a private
// session bus under Xvfb: the Documents portal (xdg-document-portal, on FUSE), the permission
// store, and the Email portal (xdg-desktop-portal) with its GTK back end. The mail programs
// are the stand-in client, reached through the stand-in Flatpak launcher where the desktop
// entry says it runs in a sandbox. Each case checks what the calling program reads (exit code,
// result status file, log) and what the mail program got.
//
// Skipped, saying why, where the machine cannot run the portals (no FUSE device, or the
// portals are not installed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/app/support/DesktopPortals.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/mail/standin/StandInRecords.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TestReceiver.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kWaitSeconds = 20;

class PortalMail : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = DesktopPortals::Missing(DesktopPortals::kDocumentsAndEmail);
    if (!missing.empty()) GTEST_SKIP() << "the real portals cannot run here: " << missing;
    for (const char* dir : {"records", "clients", "bin", "mails"}) home_.Dir().MakeDirs(dir);
    for (const char* client : {"thunderbird", "geary", "firefox-esr", "kmail"}) {
      std::filesystem::create_symlink(SEKUVO_STANDIN_CLIENT, home_.At("clients/") + client);
    }
    for (const char* launcher : {"bin/flatpak", "bin/snap"}) {
      std::filesystem::create_symlink(SEKUVO_STANDIN_LAUNCHER, home_.At(launcher));
    }
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->Name().empty()) << display_->Report();
    bus_ = std::make_unique<SessionBus>(home_.Dir().Path());
    ASSERT_FALSE(bus_->Address().empty()) << bus_->Report();

    // The portals run in the home's session, as the program does; the Email portal's back end
    // starts the mail program with what it was given.
    const std::string root = home_.Dir().Path();
    Variables session = bus_->Session();
    session.insert(session.end(), {
                                      {"DISPLAY", display_->Name()},
                                      {"PATH", root + "/bin:/usr/bin:/bin"},
                                      {"STANDIN_RECORDS", root + "/records"},
                                      {"STANDIN_CLIENTS", root + "/clients"},
                                      {"STANDIN_MODE", "handover"},
                                  });
    for (const auto& [name, value] : session) {
      environment_.push_back(std::make_unique<ScopedEnv>(name, value));
      home_.SetEnvironment(name, value);
    }
    // The portals' own data stays the machine's; GTK stays off the accessibility bus.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"XDG_DATA_DIRS", "/usr/share"},
                                                          {"XDG_CURRENT_DESKTOP", "GNOME"},
                                                          {"GTK_USE_PORTAL", "0"},
                                                          {"GIO_USE_VFS", "local"},
                                                          {"NO_AT_BRIDGE", "1"}}) {
      environment_.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    home_.SetEnvironment("SEKUVO_SYSTEM_DIR", std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo");

    portals_ = std::make_unique<DesktopPortals>(*bus_, DesktopPortals::kDocumentsAndEmail);
    std::string failed;
    ASSERT_TRUE(portals_->Ready(&failed)) << failed;
  }

  // Makes the stand-in client `client` the default mail program with the Exec line `exec`
  // (CLIENT for its path) and the further desktop-entry lines `keys`.
  void UseMailProgram(const std::string& client, std::string exec, const std::string& keys) {
    if (const size_t at = exec.find("CLIENT"); at != std::string::npos) {
      exec.replace(at, 6, home_.At("clients/" + client));
    }
    WriteDefaultMailProgram(home_.Dir(), client + ".desktop", exec, keys);
    for (const auto& [name, value] : DefaultMailProgramVariables(home_.Dir().Path())) {
      home_.SetEnvironment(name, value);
    }
  }

  // Runs the program quietly and unattended on a questionnaire, with a log.
  ProgramResult HandOver() {
    const std::string questionnaire = home_.WriteFile("data/opgave.xml", kQuestionnaire);
    const auto start = Clock::now();
    ProgramResult result =
        home_.Run({"/QuietStartup", "/UnattendedExec", "/ResultIniFile:" + home_.At("status.ini"),
                   "/LogFile:" + home_.At("sekuvo.log"), questionnaire});
    took_ = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return result;
  }

  // One start of the stand-in client: its arguments, what it read and where.
  struct ClientStart {
    std::vector<std::string> args;
    std::string attachments;
    std::vector<std::string> paths;
  };

  // The stand-in client's starts, each once it has read its attachments (or after a few
  // seconds), once there are `expected` of them or the wait is over. A mail program the Email
  // portal's back end starts may start after the program has ended: the portal answers the
  // program before the program it launches has run.
  std::vector<ClientStart> ClientStarts(size_t expected) const {
    const auto end = Clock::now() + std::chrono::seconds(kWaitSeconds);
    std::vector<std::string> records;
    while (true) {
      records.clear();
      for (const auto& entry : std::filesystem::directory_iterator(home_.At("records"))) {
        if (entry.path().extension() == ".args") records.push_back(entry.path().stem().string());
      }
      if (records.size() >= expected || Clock::now() > end) break;
      std::this_thread::sleep_for(milliseconds(50));
    }
    std::vector<ClientStart> starts;
    for (const std::string& record : records) {
      const std::string base = "records/" + record;
      ClientStart start{SplitAtZeros(home_.ReadFile(base + ".args")), "", {}};
      if (AppearsWithin(home_.At(base + ".attachment"), 5)) {
        start.attachments = home_.ReadFile(base + ".attachment");
        start.paths = SplitAtZeros(home_.ReadFile(base + ".paths"));
      }
      starts.push_back(std::move(start));
    }
    return starts;
  }

  std::string Log() const { return home_.Exists("sekuvo.log") ? home_.ReadFile("sekuvo.log") : ""; }

  static constexpr const char* kQuestionnaire = "<opgave><omzet>333</omzet></opgave>\r\n";

  ProgramHome home_;
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
  // Ended in reverse: the portals (the Documents portal unmounts its file system when it is
  // told to end) before the bus and the display.
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<DesktopPortals> portals_;
  milliseconds took_{0};
};

// A sandboxed Thunderbird's desktop entry, as Flatpak and snapd export it.
struct SandboxedEntry {
  std::string label;
  std::string exec;
  std::string keys;
};

void PrintTo(const SandboxedEntry& row, std::ostream* out) { *out << row.label; }

class SandboxedThunderbird : public PortalMail,
                             public ::testing::WithParamInterface<SandboxedEntry> {};

// A Flatpak or Snap Thunderbird gets `-compose` with an attachment the Documents portal exports
// for it: a path below the portal's mount point in the runtime directory, which the sandbox sees
// as well, never one below the host's temporary directory. The file holds the secured
// questionnaire.
TEST_P(SandboxedThunderbird, GetsAFileItsSandboxCanRead) {
  UseMailProgram("thunderbird", GetParam().exec, GetParam().keys);
  const ProgramResult result = HandOver();
  EXPECT_EQ(result.exitCode, 0) << result.standardError << Log();
  std::cout << GetParam().label << " through the Documents portal: program done after "
            << took_.count() << " ms\n";
  const auto starts = ClientStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  const std::vector<std::string>& args = starts[0].args;
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "-compose");
  EXPECT_NE(args[1].find("attachment="), std::string::npos) << args[1];
  ASSERT_EQ(starts[0].paths.size(), 1u);
  const std::string& path = starts[0].paths[0];
  EXPECT_EQ(path.rfind(home_.At("run/doc/"), 0), 0u) << path;
  EXPECT_EQ(std::filesystem::path(path).filename(), "NAARZEB.TXT");
  EXPECT_EQ(path.find(home_.At("tmp")), std::string::npos) << path;

  const std::string& secured = starts[0].attachments;
  ASSERT_GE(secured.size(), 2u);
  EXPECT_EQ(secured.substr(secured.size() - 2), std::string(2, '\0'));
  const auto document = OpenSecuredText(secured, nullptr, kQuestionnaire);
  const std::string status = home_.ReadFile("status.ini");
  EXPECT_NE(status.find("Canceled=0"), std::string::npos) << status;
  EXPECT_NE(status.find("Receiptstring=" + document.Text("TransActID").substr(1, 36)),
            std::string::npos)
      << status;
}

INSTANTIATE_TEST_SUITE_P(
    Sandboxes, SandboxedThunderbird,
    ::testing::Values(
        SandboxedEntry{"Flatpak",
                       "flatpak run --branch=stable --arch=x86_64 "
                       "--command=thunderbird --file-forwarding "
                       "org.mozilla.Thunderbird @@u %u @@",
                       "Categories=Network;Email;\nX-Flatpak=org.mozilla.Thunderbird\n"},
        SandboxedEntry{"Snap",
                       "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/"
                       "applications/thunderbird_thunderbird.desktop "
                       "snap run thunderbird %u",
                       "Categories=Network;Email;\nX-SnapInstanceName=thunderbird\n"}),
    [](const auto& row) { return row.param.label; });

// A browser as the mailto handler fails although the portal runs: exit 1, Canceled=1, and no
// program is started.
TEST_F(PortalMail, ABrowserHandlerFails) {
  UseMailProgram("firefox-esr", "CLIENT %u", "Categories=Network;WebBrowser;\n");
  const ProgramResult result = HandOver();
  EXPECT_EQ(result.exitCode, 1);
  std::cout << "Browser as handler: program done after " << took_.count() << " ms\n";
  EXPECT_NE(home_.ReadFile("status.ini").find("Canceled=1"), std::string::npos);
  EXPECT_EQ(home_.ReadFile("status.ini").find("Receiptstring"), std::string::npos);
  EXPECT_NE(Log().find("is (nog) niet bruikbaar"), std::string::npos) << Log();
  EXPECT_TRUE(ClientStarts(0).empty());
}

// A mail program the library does not know is reached through the Email portal and its GTK
// back end; the run reports the hand-over, and its log says the attachment is not confirmed.
TEST_F(PortalMail, AnUnknownMailProgramThroughThePortalGetsTheNote) {
  UseMailProgram("geary", "CLIENT %u", "Categories=GNOME;GTK;Network;Email;\n");
  const ProgramResult result = HandOver();
  EXPECT_EQ(result.exitCode, 0) << result.standardError << Log();
  std::cout << "Unknown mail program through the Email portal: program done after " << took_.count()
            << " ms\n";
  EXPECT_NE(home_.ReadFile("status.ini").find("Canceled=0"), std::string::npos);
  EXPECT_NE(Log().find("attachment not confirmed"), std::string::npos) << Log();
  const auto starts = ClientStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_FALSE(starts[0].args.empty());
  EXPECT_EQ(starts[0].args[0].rfind("mailto:", 0), 0u) << starts[0].args[0];
}

// KMail's entry titles its compose window with %c: it gets the entry's name.
TEST_F(PortalMail, KMailsTitleIsItsName) {
  UseMailProgram("kmail", "CLIENT -qwindowtitle %c %u", "Name=KMail\nCategories=Qt;KDE;Email;\n");
  const ProgramResult result = HandOver();
  EXPECT_EQ(result.exitCode, 0) << result.standardError << Log();
  const auto starts = ClientStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  const std::vector<std::string>& args = starts[0].args;
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3),
            (std::vector<std::string>{"-qwindowtitle", "KMail", "--composer"}));
}

}  // namespace
}  // namespace sekuvo::test
