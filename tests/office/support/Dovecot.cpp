/*
 * Sets up a private Dovecot server in a temporary folder, runs it as a child process and cleans up
 * after it. The constructor takes its steps in the order they depend on each other: folder,
 * certificate, password files, port, configuration, ownership, start, then a wait until the port
 * accepts connections. An early return leaves started_ false. Deliver and MakeFolder later work
 * directly on the Maildir on disk, without IMAP.
 */
#include "tests/office/support/Dovecot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sekuvo::test {
namespace {

constexpr const char* kDovecot = "/usr/sbin/dovecot";
constexpr const char* kOpenssl = "/usr/bin/openssl";
constexpr uid_t kNobody = 65534;
constexpr int kStartSeconds = 30;

// A port no one listens on now (the kernel's choice for a socket bound to port 0).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // getsockname tells which port the kernel picked; if either call fails, the result stays 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// A completed TCP connection is enough: no TLS is spoken, and the socket is closed at once.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

Dovecot::Dovecot() {
  if (!std::filesystem::exists(kDovecot) || !std::filesystem::exists(kOpenssl)) return;
  std::string pattern = "/tmp/sekuvo-dovecot-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable string. dir_ is set only after it
  // succeeds; until then the destructor finds it empty and removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;
  // The mail user must reach its Maildir.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec);
  for (const char* sub : {"/run", "/state", "/home"})
    std::filesystem::create_directories(dir_ + sub);
  for (const char* sub : {"/cur", "/new", "/tmp"}) {
    std::filesystem::create_directories(Maildir() + sub);
  }
  // Url() names an address, not a host, so the certificate carries it as an IP alternative name.
  // With -nodes the key is unencrypted and the server starts without a passphrase.
  CommandOutput({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout",
                 dir_ + "/key.pem", "-out", CertificateFile()});
  Write(dir_ + "/passwd", std::string(kUser) + ":{PLAIN}" + kPassword + "\n");
  Write(PasswordFile(), std::string(kPassword) + "\n");
  const bool root = geteuid() == 0;
  const std::string uid = root ? std::to_string(kNobody) : std::to_string(geteuid());
  const std::string gid = root ? std::to_string(kNobody) : std::to_string(getegid());
  const passwd* self = getpwuid(geteuid());
  // The configuration wants a login name beside the numeric ids; a uid without a passwd entry
  // falls back to nobody.
  const std::string login = root || self == nullptr ? "nobody" : self->pw_name;
  port_ = FreePort();
  // "<" makes Dovecot read a setting's value from that file. Port 0 turns the plain imap listener
  // off, leaving imaps on port_. %u becomes the user name, so ~/Maildir is the folder Maildir()
  // returns.
  Write(dir_ + "/dovecot.conf",
        "base_dir = " + dir_ + "/run\nstate_dir = " + dir_ + "/state\nlog_path = " + dir_ +
            "/dovecot.log\nprotocols = imap\nlisten = 127.0.0.1\nssl = required\n"
            "ssl_cert = <" +
            CertificateFile() + "\nssl_key = <" + dir_ +
            "/key.pem\n"
            "default_internal_user = " +
            login + "\ndefault_login_user = " + login +
            "\n"
            "auth_mechanisms = plain\npassdb {\n  driver = passwd-file\n"
            "  args = scheme=PLAIN username_format=%u " +
            dir_ +
            "/passwd\n}\n"
            "userdb {\n  driver = static\n  args = uid=" +
            uid + " gid=" + gid + " home=" + dir_ +
            "/home/%u\n}\nmail_location = maildir:~/Maildir\n"
            "service imap-login {\n  chroot =\n  inet_listener imap {\n    port = 0\n  }\n"
            "  inet_listener imaps {\n    port = " +
            std::to_string(port_) + "\n    ssl = yes\n  }\n}\nservice anvil {\n  chroot =\n}\n");
  GiveToMailUser();
  // -F keeps Dovecot in the foreground, so the child process is the server itself.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kDovecot, "-F", "-c", dir_ + "/dovecot.conf"});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (server_->Started() && !Accepts(port_) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The loop also ends at the deadline, so both conditions are tested again.
  started_ = server_->Started() && Accepts(port_);
}

Dovecot::~Dovecot() {
  // The server goes first, so that it no longer uses the folder being removed.
  server_.reset();
  if (!dir_.empty()) {
    EndProcessesMarkedBy(dir_);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code unused;
    std::filesystem::remove_all(dir_, unused);
  }
}

std::string Dovecot::Url() const { return "imaps://127.0.0.1:" + std::to_string(port_) + "/INBOX"; }

void Dovecot::Deliver(const std::string& name, const std::string& message) const {
  Write(Maildir() + "/new/" + name, message);
  GiveToMailUser();
}

void Dovecot::MakeFolder(const std::string& name) const {
  for (const char* sub : {"/cur", "/new", "/tmp"}) {
    std::filesystem::create_directories(Maildir() + "/." + name + sub);
  }
  GiveToMailUser();
}

void Dovecot::GiveToMailUser() const {
  // Without root the files already belong to the mail user, which is the test's own user.
  if (geteuid() != 0) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "/home")) {
    if (chown(entry.path().c_str(), kNobody, kNobody) != 0) return;
  }
  // The recursive iterator leaves out the folder it starts from, so home itself is handed over
  // separately.
  if (chown((dir_ + "/home").c_str(), kNobody, kNobody) != 0) return;
}

}  // namespace sekuvo::test
