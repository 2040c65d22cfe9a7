#include "tests/app/support/DesktopPortals.h"

#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace sekuvo::test {
namespace {

constexpr const char* kLibexec = "/usr/libexec/";
constexpr int kWaitSeconds = 20;

// The portals' programs and the bus names they take, in the order they start.
std::vector<std::pair<std::string, std::string>> Programs(DesktopPortals::Set set) {
  std::vector<std::pair<std::string, std::string>> programs = {
      {"xdg-permission-store", "org.freedesktop.impl.portal.PermissionStore"},
      {"xdg-document-portal", "org.freedesktop.portal.Documents"}};
  if (set == DesktopPortals::kDocumentsAndEmail) {
    programs.emplace_back("xdg-desktop-portal-gtk", "org.freedesktop.impl.portal.desktop.gtk");
    programs.emplace_back("xdg-desktop-portal", "org.freedesktop.portal.Desktop");
  }
  return programs;
}

}  // namespace

bool BusNameAppears(const std::string& address, const std::string& name, const ChildProcess& owner,
                    int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // Asked before whether the owner still runs: it may have taken the name and ended since.
    const std::string reply = CommandOutput(
        {"/usr/bin/dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    if (reply.find("boolean true") != std::string::npos) return true;
    if (!owner.Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string DesktopPortals::Missing(Set set) {
  for (const auto& [program, name] : Programs(set)) {
    if (access((kLibexec + program).c_str(), X_OK) != 0) return program + " is not installed";
  }
  if (access("/usr/bin/dbus-send", X_OK) != 0) return "dbus-send is not installed";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no usable /dev/fuse for the Documents portal";
  return {};
}

DesktopPortals::DesktopPortals(const SessionBus& bus, Set set) {
  Variables environment = bus.Session();
  environment.emplace_back("G_MESSAGES_DEBUG", "all");
  for (const auto& [program, name] : Programs(set)) {
    const std::string log = logDir_.At(program + ".log");
    processes_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{kLibexec + program}, log, environment));
    if (!BusNameAppears(bus.Address(), name, *processes_.back(), kWaitSeconds)) {
      // Whether it ended or still runs, what it said and how the bus stands tell why it did
      // not come up.
      failed_ = program + " did not take " + name + " (" + processes_.back()->ExitText() +
                "); it wrote:\n" + ReadFileContents(log) + bus.Report();
      return;
    }
  }
}

bool DesktopPortals::Ready(std::string* failed) const {
  if (failed != nullptr) *failed = failed_;
  return failed_.empty();
}

}  // namespace sekuvo::test
