/*
 * Builds the list of registered mail clients from a machine hive and checks which subkeys are
 * accepted, what library and command each client gets, and which one is the default. A test first
 * writes its hive and places its libraries in a scratch environment, and only then constructs
 * TRegisteredMailClients, because the constructor does the reading. A parameterized fixture covers
 * the variations of a single client. The later tests cover the conditions that raise an exception,
 * the order of the list and the choice of the default.
 */
#include "mail/MailTo.h"

#include <gtest/gtest.h>

#include "rtl/Registry.h"
#include "tests/mail/support/HiveText.h"
#include "tests/mail/support/MailTestEnvironment.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using test::Block;
using test::MailTestEnvironment;
using test::MessageOf;
using test::ScopedEnv;

// Holds the full root key name because the fixture also puts it straight into the bracketed
// section lines of the hive text.
const std::string kClients = "HKEY_LOCAL_MACHINE\\Software\\Clients\\mail";

// One registered client "Testmail": the lines of its key and of its command key, and what the
// list should make of it.
struct ClientCase {
  std::string label;
  std::string clientLines;
  std::string commandLines;  // empty: no command key
  // When false, the test returns before it looks at the library, the command and the system MAPI
  // flag, so those fields are fillers.
  bool listed;
  std::string dllPath;  // relative to the scratch folder
  std::string command;
  bool usesSystemMapi;
  // A fragment that must occur somewhere in the log. An empty fragment is found at position 0 of
  // whatever text there is, so it demands nothing.
  std::string logged;
};

// GoogleTest finds this through argument-dependent lookup and shows the label in failure output
// instead of the raw bytes of the row.
void PrintTo(const ClientCase& row, std::ostream* out) { *out << row.label; }

// All preparation happens in the constructor, so the hive, both libraries and the variable are in
// place before the test body builds the list.
class RegisteredClient : public ::testing::TestWithParam<ClientCase> {
 protected:
  RegisteredClient() : root_("MAIL_TEST_ROOT", env_.Dir().Path()) {
    env_.PlaceRecordingLibrary("lib/RECMAPI.DLL");
    env_.PlaceSystemMapi();
    // The client's sections are put together by hand because the rows hold raw value lines, among
    // them dword values.
    std::string hive =
        Block(kClients) + "[" + kClients + "\\Testmail]\r\n" + GetParam().clientLines + "\r\n";
    // No command key and a command key with an empty default value are different cases: both
    // clients are listed, but the rows NoCommand and EmptyCommand expect different log lines.
    if (!GetParam().commandLines.empty()) {
      hive += "[" + kClients + "\\Testmail\\shell\\open\\command]\r\n" + GetParam().commandLines +
              "\r\n";
    }
    env_.WriteMachineHive(hive);
  }
  // Must stay declared before root_, whose initializer asks it for the scratch folder.
  MailTestEnvironment env_;
  ScopedEnv root_;
};

TEST_P(RegisteredClient, IsReadAndChecked) {
  TRegisteredMailClients clients;
  // ASSERT rather than EXPECT, so that a wrong count ends the test before Clients(0) is used.
  ASSERT_EQ(clients.Count(), GetParam().listed ? 1 : 0);
  EXPECT_NE(env_.LogText().find(GetParam().logged), std::string::npos) << env_.LogText();
  if (!GetParam().listed) return;
  const TRegisteredMailClient& client = clients.Clients(0);
  EXPECT_EQ(client.ClientName(), "Testmail");
  EXPECT_EQ(client.DllPath(), env_.At(GetParam().dllPath));
  EXPECT_EQ(client.ClientDllPath(), client.DllPath());
  EXPECT_EQ(client.Command(), GetParam().command);
  EXPECT_EQ(client.UsesSystemMapi(), GetParam().usesSystemMapi);
}

// An unusable DLLPath and an unusable default value have different results. A dword DLLPath reads
// as empty and the client falls back to the system library, whereas a dword default value in the
// client key or the command key drops the client.
INSTANTIATE_TEST_SUITE_P(
    Clients, RegisteredClient,
    ::testing::Values(
        ClientCase{"OwnLibrary",
                   "@=\"Test Mail\"\r\n\"DLLPath\"=\"%MAIL_TEST_ROOT%/lib/RECMAPI.DLL\"\r\n", "",
                   true, "lib/RECMAPI.DLL", "", false, "Mail Client Testmail has DLL "},
        ClientCase{"LibraryFromDllPathEx", "\"DLLPathEx\"=\"%MAIL_TEST_ROOT%/lib/RECMAPI.DLL\"\r\n",
                   "", true, "lib/RECMAPI.DLL", "", false,
                   "Mail Client Testmail has no mapi DLLPath, using DllPathEx"},
        ClientCase{"SystemLibraryByDefault", "@=\"Test Mail\"\r\n", "", true, "system/MAPI32.DLL",
                   "", true,
                   "Mail Client Testmail has no mapi DLLPath, nor DLLPathEx, using default"},
        ClientCase{"DllPathOfAnotherTypeReadsEmpty", "\"DLLPath\"=dword:00000001\r\n", "", true,
                   "system/MAPI32.DLL", "", true, "has no mapi DLLPath, trying DllPathEx"},
        ClientCase{"MissingLibrary", "\"DLLPath\"=\"%MAIL_TEST_ROOT%/lib/GONE.DLL\"\r\n", "", false,
                   "", "", false, "/lib/GONE.DLL configured"},
        ClientCase{"DefaultValueNotText", "@=dword:00000001\r\n", "", false, "", "", false, ""},
        ClientCase{"EmptyCommand", "", "@=\"\"\r\n", true, "system/MAPI32.DLL", "", true,
                   "Mail client Testmail cmd = "},
        ClientCase{"NoCommand", "", "", true, "system/MAPI32.DLL", "", true,
                   "Mail client Testmail has no command configured"},
        ClientCase{"CommandNotText", "", "@=dword:00000001\r\n", false, "", "", false,
                   "Mail Client Testmail has DLL "}),
    [](const auto& row) { return row.param.label; });

// The rows above are compared with a literal command, so a command that contains the scratch
// folder needs a test of its own.
TEST(RegisteredClientCommand, IsExpanded) {
  MailTestEnvironment env;
  ScopedEnv root("MAIL_TEST_ROOT", env.Dir().Path());
  env.PlaceSystemMapi();
  env.WriteMachineHive(Block(kClients + "\\Testmail") +
                       Block(kClients + "\\Testmail\\shell\\open\\command",
                             {{"", "%MAIL_TEST_ROOT%/bin/mailer -compose"}}));
  TRegisteredMailClients clients;
  ASSERT_EQ(clients.Count(), 1);
  EXPECT_EQ(clients.Clients(0).Command(), env.At("bin/mailer -compose"));
}

// No hive is written, so the key does not exist. The same sentence must reach both the exception
// and the log, where it follows "Warning: ".
TEST(RegisteredClients, MissingKeyRaises) {
  MailTestEnvironment env;
  const std::string expected =
      "No valid MS registered Mail Clients found at HKLM\\SW\\Clients\\mail";
  EXPECT_EQ(MessageOf<ERegisteredMailClient>([] { TRegisteredMailClients clients; }), expected);
  EXPECT_NE(env.LogText().find("Warning: " + expected), std::string::npos);
}

// A default value on the key is not a client; without a subkey the constructor raises here too.
TEST(RegisteredClients, KeyWithoutSubkeysRaises) {
  MailTestEnvironment env;
  env.WriteMachineHive(Block(kClients, {{"", "Outlook Express"}}));
  EXPECT_THROW(TRegisteredMailClients(), ERegisteredMailClient);
}

// One subkey is enough to prevent the exception, even when its library does not exist and the
// client is left out.
TEST(RegisteredClients, NoValidClientGivesAnEmptyList) {
  MailTestEnvironment env;
  env.WriteMachineHive(Block(kClients + "\\Broken", {{"DLLPath", env.At("GONE.DLL")}}));
  TRegisteredMailClients clients;
  EXPECT_EQ(clients.Count(), 0);
}

// Two valid clients around an invalid one, and the default named by `defaultName`.
class ClientList : public ::testing::Test {
 protected:
  // Spelled in another case than the key "Zeta Mail", which the test of the default client relies
  // on.
  ClientList() { WriteHive("ZETA MAIL"); }
  void WriteHive(const std::string& defaultName) const {
    env_.WriteMachineHive(Block(kClients, {{"", defaultName}}) +
                          Block(kClients + "\\Zeta Mail", {{"DLLPath", library_}}) +
                          Block(kClients + "\\Broken", {{"DLLPath", env_.At("lib/GONE.DLL")}}) +
                          Block(kClients + "\\alpha mail", {{"DLLPath", library_}}));
  }
  MailTestEnvironment env_;
  // Uses env_ and must therefore stay declared below it. Both valid clients point to this one
  // library.
  std::string library_ = env_.PlaceRecordingLibrary("lib/RECMAPI.DLL");
};

// Zeta Mail stays ahead of alpha mail, so the list is not sorted. Positions count valid clients:
// Broken stands between the two in the hive, yet alpha mail has index 1.
TEST_F(ClientList, KeepsTheRegistryOrder) {
  TRegisteredMailClients clients;
  ASSERT_EQ(clients.Count(), 2);
  EXPECT_EQ(clients.Clients(0).ClientName(), "Zeta Mail");
  EXPECT_EQ(clients.Clients(1).ClientName(), "alpha mail");
  EXPECT_EQ(clients.IndexOf("ALPHA MAIL"), 1);
  EXPECT_EQ(clients.IndexOf("Broken"), -1);
}

TEST_F(ClientList, DefaultClientByNameWithoutCase) {
  TRegisteredMailClients clients;
  ASSERT_NE(clients.DefaultClient(), nullptr);
  EXPECT_EQ(clients.DefaultClient()->ClientName(), "Zeta Mail");
}

// Broken does have a key, but its missing library keeps it out of the list, so the default name
// matches nothing and the result is a null pointer.
TEST_F(ClientList, DefaultNamingAnInvalidClientGivesNone) {
  WriteHive("Broken");
  TRegisteredMailClients clients;
  EXPECT_EQ(clients.DefaultClient(), nullptr);
}

// An empty default name gives a null pointer, not the first client of the list.
TEST_F(ClientList, NoDefaultValueGivesNone) {
  WriteHive("");
  TRegisteredMailClients clients;
  EXPECT_EQ(clients.DefaultClient(), nullptr);
}

}  // namespace
}  // namespace sekuvo
