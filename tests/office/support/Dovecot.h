// A throw-away IMAP server for the tests: Debian's Dovecot on 127.0.0.1 on a free port, with
// implicit TLS on a certificate made for the run, one user with a password, and its Maildir in a
// folder of its own. Dovecot refuses to run its login processes as root, so a test run as root
// gives them, and the mail, to the user nobody; otherwise everything is the test's own user's.
// One test thread; the server and its folder go with the object.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace sekuvo::test {

class Dovecot {
 public:
  static constexpr const char* kUser = "ontvangst";
  static constexpr const char* kPassword = "geheim wachtwoord";

  // False from Started() when Dovecot or openssl is missing or the server did not come up.
  Dovecot();
  ~Dovecot();
  Dovecot(const Dovecot&) = delete;
  Dovecot& operator=(const Dovecot&) = delete;

  bool Started() const { return started_; }
  // imaps://127.0.0.1:PORT/INBOX
  std::string Url() const;
  // The certificate to trust, and a file holding the password.
  std::string CertificateFile() const { return dir_ + "/cert.pem"; }
  std::string PasswordFile() const { return dir_ + "/password"; }
  // The user's Maildir (INBOX), and one of its folders.
  std::string Maildir() const { return dir_ + "/home/" + kUser + "/Maildir"; }
  // Puts a message into INBOX's new/ as the mail server's delivery would.
  void Deliver(const std::string& name, const std::string& message) const;
  // Makes the folder `name` below INBOX (Maildir++: .name).
  void MakeFolder(const std::string& name) const;

 private:
  void GiveToMailUser() const;

  std::string dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
  bool started_ = false;
};

}  // namespace sekuvo::test
