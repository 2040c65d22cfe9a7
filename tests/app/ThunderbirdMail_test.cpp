// The real Thunderbird from Debian as the desktop's default mail program, under Xvfb, with a
// prepared profile whose account sends to an SMTP server the test runs on 127.0.0.1. Two runs
// of the program in a row hand their secured questionnaires over while the first compose
// window is still open; then the test presses Send (Ctrl+Return) in each window. Each mail's
// attachment, opened by the test receiver, must be its own run's questionnaire, and each run
// must be done soon after its compose window appears, whether Thunderbird was running or not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/app/support/DesktopPortals.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TestReceiver.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr int kWaitSeconds = 60;

// A profile with one account that sends through 127.0.0.1:<port> without authentication, plain
// text, at once, and without any first-run, default-client, update or telemetry prompt.
std::string UserJs(const std::string& port) {
  std::string prefs;
  const auto pref = [&](const std::string& name, const std::string& value) {
    prefs += "user_pref(\"" + name + "\", " + value + ");\n";
  };
  const auto text = [](const std::string& value) { return "\"" + value + "\""; };
  pref("mail.accountmanager.accounts", text("account1,account2"));
  pref("mail.accountmanager.defaultaccount", text("account1"));
  pref("mail.accountmanager.localfoldersserver", text("server2"));
  pref("mail.account.account1.identities", text("id1"));
  pref("mail.account.account1.server", text("server1"));
  pref("mail.account.account2.server", text("server2"));
  // The default account needs a server that can be one; it never fetches mail.
  pref("mail.server.server1.type", text("pop3"));
  pref("mail.server.server1.hostname", text("127.0.0.1"));
  pref("mail.server.server1.port", "9");
  pref("mail.server.server1.userName", text("respondent"));
  pref("mail.server.server1.name", text("Respondent"));
  pref("mail.server.server1.login_at_startup", "false");
  pref("mail.server.server1.check_new_mail", "false");
  pref("mail.server.server1.download_on_biff", "false");
  pref("mail.server.server2.type", text("none"));
  pref("mail.server.server2.hostname", text("Local Folders"));
  pref("mail.server.server2.userName", text("nobody"));
  pref("mail.server.server2.name", text("Local Folders"));
  pref("mail.identity.id1.fullName", text("Respondent"));
  pref("mail.identity.id1.useremail", text("respondent@bedrijf.example"));
  pref("mail.identity.id1.smtpServer", text("smtp1"));
  pref("mail.identity.id1.compose_html", "false");
  pref("mail.identity.id1.fcc", "false");
  pref("mail.identity.id1.valid", "true");
  pref("mail.smtpservers", text("smtp1"));
  pref("mail.smtp.defaultserver", text("smtp1"));
  pref("mail.smtpserver.smtp1.hostname", text("127.0.0.1"));
  pref("mail.smtpserver.smtp1.port", port);
  pref("mail.smtpserver.smtp1.authMethod", "1");
  pref("mail.smtpserver.smtp1.try_ssl", "0");
  pref("mail.smtpserver.smtp1.username", text(""));
  pref("mail.default_send_format", "1");
  pref("mailnews.sendInBackground", "false");
  pref("mail.warn_on_send_accel_key", "false");
  pref("mail.compose.attachment_reminder", "false");
  pref("mail.compose.big_attachments.notify", "false");
  pref("mail.spellcheck.inline", "false");
  pref("offline.autoDetect", "false");
  pref("network.manage-offline-status", "false");
  pref("offline.startup_state", "2");
  pref("mail.shell.checkDefaultClient", "false");
  pref("mail.provider.enabled", "false");
  pref("mailnews.start_page.enabled", "false");
  pref("mail.startup.enabledMailCheckOnce", "true");
  pref("mail.rights.version", "1");
  pref("mail.biff.show_alert", "false");
  pref("mail.cloud_files.enabled", "false");
  pref("app.update.enabled", "false");
  pref("app.update.auto", "false");
  pref("extensions.update.enabled", "false");
  pref("datareporting.policy.dataSubmissionEnabled", "false");
  pref("datareporting.healthreport.uploadEnabled", "false");
  pref("toolkit.telemetry.enabled", "false");
  return prefs;
}

class ThunderbirdMail : public ::testing::Test {
 protected:
  ~ThunderbirdMail() override {
    // Thunderbird was started by the program under test; its command line names the profile.
    EndProcessesMarkedBy(profile_);
  }

  bool StartDisplay() {
    display_ =
        std::make_unique<VirtualDisplay>(std::vector<std::string>{"-screen", "0", "1280x1024x24"});
    displayName_ = display_->Name();
    return !displayName_.empty();
  }

  bool StartBus() {
    bus_ = std::make_unique<SessionBus>(home_.Dir().Path());
    return !bus_->Address().empty();
  }

  bool StartMailServer() {
    home_.Dir().MakeDirs("mails");
    smtp_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/python3",
        std::string(SEKUVO_SOURCE_DIR) + "/tests/app/thunderbird/smtp-catcher.py",
        home_.At("mails")});
    return smtp_->Started() && AppearsWithin(home_.At("mails/port"), kWaitSeconds);
  }

  // The compose windows now open.
  std::vector<std::string> ComposeWindows() const {
    std::istringstream ids(CommandOutput({"/usr/bin/env", "DISPLAY=" + displayName_,
                                          "/usr/bin/xdotool", "search", "--name", "^Write: "}));
    std::vector<std::string> windows;
    for (std::string id; ids >> id;) windows.push_back(id);
    return windows;
  }

  // Runs the program quietly on `questionnaire` and measures, from its start, when it ended and
  // when the `count`-th compose window appeared. Returns the message number.
  std::string HandOver(const std::string& questionnaire, size_t count) {
    const std::string name = "data/opgave" + std::to_string(count);
    const std::string path = home_.WriteFile(name + ".xml", questionnaire);
    std::atomic<bool> seen{false};
    const auto start = Clock::now();
    std::thread watch([&] {
      const auto end = start + std::chrono::seconds(kWaitSeconds);
      while (Clock::now() < end && ComposeWindows().size() < count) {
        std::this_thread::sleep_for(milliseconds(50));
      }
      composeAfter_ = duration_cast<milliseconds>(Clock::now() - start);
      seen = true;
    });
    const ProgramResult result = home_.Run(
        {"/QuietStartup", "/UnattendedExec", "/ResultIniFile:" + home_.At(name + ".ini"), path});
    doneAfter_ = duration_cast<milliseconds>(Clock::now() - start);
    watch.join();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(seen);
    const std::string status = home_.ReadFile(name + ".ini");
    const size_t at = status.find("Receiptstring=");
    return at == std::string::npos ? "" : status.substr(at + 14, 36);
  }

  std::string Xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), {"/usr/bin/timeout", "10", "/usr/bin/env", "DISPLAY=" + displayName_,
                               "/usr/bin/xdotool"});
    return CommandOutput(args);
  }

  // Presses Send in the compose window `window` and waits for mail `n` to arrive. The window
  // is ready once its title names the subject ("Write: <subject> - Thunderbird"). There is no
  // window manager: the test raises the window and clicks into its text, as a person would,
  // then types Ctrl+Return; a press that went nowhere (the window still open and no mail after
  // a while) is repeated.
  bool Send(const std::string& window, int n) {
    const std::string mail = home_.At("mails/" + std::to_string(n) + ".attachment");
    const auto end = Clock::now() + std::chrono::seconds(kWaitSeconds);
    while (Clock::now() < end) {
      const std::string title = Xdotool({"getwindowname", window});
      if (title.empty()) return AppearsWithin(mail, kWaitSeconds);  // closed: it is sending
      if (title.find(" - ") == std::string::npos) {
        std::this_thread::sleep_for(milliseconds(100));
        continue;
      }
      Xdotool({"windowraise", window});
      Xdotool({"mousemove", "--window", window, "--sync", "300", "400"});
      Xdotool({"click", "1"});
      Xdotool({"windowfocus", "--sync", window});
      Xdotool({"key", "ctrl+Return"});
      if (AppearsWithin(mail, 10)) return true;
    }
    return false;
  }

  // The bus, the display, the mail server and the profile, and the default mail program: a
  // desktop entry `desktopId` with the Exec line `exec` and the further lines `keys`.
  void PrepareSession(const std::string& desktopId, const std::string& exec,
                      const std::string& keys = kMailProgramKeys) {
    ASSERT_TRUE(StartBus()) << bus_->Report();
    ASSERT_TRUE(StartDisplay()) << display_->Report();
    ASSERT_TRUE(StartMailServer());
    home_.WriteFile("thunderbird-profile/user.js", UserJs(home_.ReadFile("mails/port")));
    WriteDefaultMailProgram(home_.Dir(), desktopId, exec, keys);
    for (const auto& [name, value] : DefaultMailProgramVariables(home_.Dir().Path())) {
      if (!value.empty()) home_.SetEnvironment(name, value);
    }
    home_.SetEnvironment("DISPLAY", displayName_);
    for (const auto& [name, value] : bus_->Session()) home_.SetEnvironment(name, value);
    home_.SetEnvironment("SEKUVO_SYSTEM_DIR", std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo");
  }

  // Checks mail `n`: its attachment ends in two zero bytes and holds `questionnaire` under the
  // message number of its subject.
  void ExpectQuestionnaireInMail(int n, const std::string& questionnaire) {
    const std::string subject = home_.ReadFile("mails/" + std::to_string(n) + ".subject");
    const std::string attachment = home_.ReadFile("mails/" + std::to_string(n) + ".attachment");
    ASSERT_GE(attachment.size(), 2u);
    EXPECT_EQ(attachment.substr(attachment.size() - 2), std::string(2, '\0'));
    const auto document = sekuvo::test::OpenSecuredText(attachment, nullptr, questionnaire);
    EXPECT_EQ(document.Text("TransActID").substr(1, 36), subject);
  }

  ProgramHome home_;
  std::string profile_ = home_.At("thunderbird-profile");
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<ChildProcess> smtp_;
  std::string displayName_;
  milliseconds composeAfter_{0};
  milliseconds doneAfter_{0};
};

TEST_F(ThunderbirdMail, TwoHandOversInARowEachDeliverTheirOwnQuestionnaire) {
  PrepareSession("thunderbird.desktop", "/usr/bin/thunderbird -profile " + profile_ + " %u");
  if (HasFatalFailure()) return;

  const std::string first = "<opgave><omzet>111</omzet></opgave>\r\n";
  const std::string second = "<opgave><omzet>222</omzet></opgave>\r\n";
  const std::string firstNumber = HandOver(first, 1);
  std::cout << "Thunderbird not running: compose window after " << composeAfter_.count()
            << " ms, program done after " << doneAfter_.count() << " ms\n";
  EXPECT_LE(doneAfter_, composeAfter_ + std::chrono::seconds(2));
  const std::string secondNumber = HandOver(second, 2);
  std::cout << "Thunderbird running: compose window after " << composeAfter_.count()
            << " ms, program done after " << doneAfter_.count() << " ms\n";
  EXPECT_LE(doneAfter_, composeAfter_ + std::chrono::seconds(2));

  // Both compose windows are open; the files are read only now, when Send is pressed.
  const std::vector<std::string> windows = ComposeWindows();
  ASSERT_EQ(windows.size(), 2u);
  for (size_t i = 0; i < windows.size(); ++i) {
    ASSERT_TRUE(Send(windows[i], static_cast<int>(i) + 1)) << "mail " << i + 1 << " not sent";
  }
  for (int n = 1; n <= 2; ++n) {
    const std::string subject = home_.ReadFile("mails/" + std::to_string(n) + ".subject");
    ASSERT_TRUE(subject == firstNumber || subject == secondNumber) << subject;
    ExpectQuestionnaireInMail(n, subject == firstNumber ? first : second);
  }
  EXPECT_NE(home_.ReadFile("mails/1.subject"), home_.ReadFile("mails/2.subject"));
}

// Thunderbird as Flatpak exports its desktop entry, started through a stand-in `flatpak`
// launcher that runs the real Thunderbird: the attachment it sends is the file the real
// Documents portal exported for it, below the portal's mount point in the runtime directory,
// not a path below the host's temporary directory.
TEST_F(ThunderbirdMail, AFlatpakThunderbirdSendsTheFileTheDocumentsPortalExported) {
  const std::string missing = DesktopPortals::Missing(DesktopPortals::kDocuments);
  if (!missing.empty()) GTEST_SKIP() << "the Documents portal cannot run here: " << missing;
  for (const char* dir : {"records", "clients", "bin"}) home_.Dir().MakeDirs(dir);
  std::filesystem::create_symlink(SEKUVO_STANDIN_LAUNCHER, home_.At("bin/flatpak"));
  const std::string client =
      home_.WriteFile("clients/thunderbird",
                      "#!/bin/sh\nexec /usr/bin/thunderbird -profile " + profile_ + " \"$@\"\n");
  chmod(client.c_str(), 0755);
  PrepareSession("org.mozilla.Thunderbird.desktop",
                 "flatpak run --branch=stable --arch=x86_64 --command=thunderbird "
                 "--file-forwarding org.mozilla.Thunderbird @@u %u @@",
                 "Categories=Network;Email;\nX-Flatpak=org.mozilla.Thunderbird\n");
  if (HasFatalFailure()) return;
  // The program and the portals share the bus's session: the runtime directory and the home.
  const std::vector<std::pair<std::string, std::string>> launcher = {
      {"PATH", home_.At("bin") + ":/usr/bin:/bin"},
      {"STANDIN_RECORDS", home_.At("records")},
      {"STANDIN_CLIENTS", home_.At("clients")}};
  for (const auto& [name, value] : launcher) home_.SetEnvironment(name, value);
  DesktopPortals portals(*bus_, DesktopPortals::kDocuments);
  std::string failed;
  ASSERT_TRUE(portals.Ready(&failed)) << failed;

  const std::string questionnaire = "<opgave><omzet>444</omzet></opgave>\r\n";
  HandOver(questionnaire, 1);
  std::cout << "Flatpak Thunderbird through the Documents portal: compose window after "
            << composeAfter_.count() << " ms, program done after " << doneAfter_.count() << " ms\n";
  const std::vector<std::string> windows = ComposeWindows();
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_TRUE(Send(windows[0], 1)) << "mail not sent";
  ExpectQuestionnaireInMail(1, questionnaire);

  // The launcher was asked for Thunderbird's -compose with a file of the portal's mount point
  // (the attachment's file URL, percent-encoded once more inside the pairs).
  std::vector<std::string> launches;
  for (const auto& entry : std::filesystem::directory_iterator(home_.At("records"))) {
    launches.push_back(home_.ReadFile("records/" + entry.path().filename().string()));
  }
  ASSERT_EQ(launches.size(), 1u);
  const auto encoded = [](const std::string& path) {
    std::string text;
    for (const char c : path) text += c == '/' ? std::string("%2F") : std::string(1, c);
    return text;
  };
  EXPECT_NE(launches[0].find("attachment=file%3A%2F%2F" + encoded(home_.At("run/doc/"))),
            std::string::npos)
      << launches[0];
  EXPECT_EQ(launches[0].find(encoded(home_.At("tmp"))), std::string::npos) << launches[0];
}

}  // namespace
}  // namespace sekuvo::test
