// The desktop's Simple MAPI library (lib/sekuvo/MAPI32.DLL) against stand-in mail programs
// registered as the default mailto handler of a private home, stand-in Flatpak and Snap
// launchers (standin/sandbox-launcher.sh), a stand-in Email portal on a private session bus and a
// fake xdg-email. The stand-in client records its command line and reads its attachments a second
// later, as a real client does when the user presses Send.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "mail/SKVMail.h"
#include "mail/SmplMapi.h"
#include "tests/mail/standin/StandInRecords.h"
#include "tests/mail/support/MailTestEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedApplication.h"
#include "tests/support/SessionBus.h"

namespace sekuvo {
namespace {

using test::AppearsWithin;
using test::ChildProcess;
using test::MailTestEnvironment;
using test::ReadFileContents;
using test::ScopedEnv;
using test::SessionBus;
using test::SplitAtZeros;
using Clock = std::chrono::steady_clock;

// The secured file as the task leaves it: it ends in two zero bytes.
const std::string kSecured = std::string("beveiligde vragenlijst\r\n", 24) + std::string(2, '\0');

const std::string kFakeXdgEmail =
    "#!/bin/sh\n"
    "printf '%s\\0' \"$@\" > \"$STANDIN_RECORDS/xdg-email.args\"\n"
    "exit 0\n";

// What one start of the stand-in client recorded.
struct ClientRecord {
  std::vector<std::string> args;
  std::string attachments;  // empty until the late read has happened
};

class DesktopMapi : public ::testing::Test {
 protected:
  DesktopMapi() {
    env_.Dir().MakeDirs("records");
    env_.Dir().MakeDirs("clients");
    env_.Dir().MakeDirs("run");
    chmod(env_.At("run").c_str(), 0700);
    chmod(env_.PlaceFile("bin/fake-xdg-email", kFakeXdgEmail).c_str(), 0755);
    for (const char* launcher : {"bin/flatpak", "bin/snap"}) {
      std::filesystem::create_symlink(SEKUVO_STANDIN_LAUNCHER, env_.At(launcher));
    }
  }

  // Registers the stand-in client under the program name `name` as the default mailto
  // handler, its desktop file's Exec line being `exec` with CLIENT for the stand-in's path and
  // further lines `keys`.
  void UseClient(const std::string& name, std::string exec = "CLIENT %u",
                 const std::string& keys = test::kMailProgramKeys) {
    const std::string client = env_.At("clients/" + name);
    std::filesystem::create_symlink(SEKUVO_STANDIN_CLIENT, client);
    if (const size_t at = exec.find("CLIENT"); at != std::string::npos) {
      exec.replace(at, 6, client);
    }
    env_.Home().UseDefaultMailProgram(name + ".desktop", exec, keys);
  }

  // What the stand-in launchers were asked to run, one argument vector per start.
  std::vector<std::vector<std::string>> LauncherRecords() const {
    std::vector<std::vector<std::string>> records;
    for (const auto& entry : std::filesystem::directory_iterator(env_.At("records"))) {
      if (entry.path().extension() == ".launch") {
        records.push_back(SplitAtZeros(ReadFileContents(entry.path().string())));
      }
    }
    return records;
  }

  // Sends `message` through the desktop's library; returns its result code, and in
  // `confirmed` whether the library then confirms the attachment.
  static int32_t Send(MapiMessage& message, bool* confirmed = nullptr) {
    auto mapi = TCustomSimpleMapi::CreateForLibrary(SEKUVO_DESKTOP_MAPI, kSendMailProcs);
    try {
      mapi->SendMail(message, kSendMailFlags);
      if (confirmed != nullptr) *confirmed = mapi->AttachmentConfirmed();
      return 0;
    } catch (const ESimpleMapiError& error) {
      return error.ErrorCode();
    }
  }

  // The starts of the stand-in client so far, in no particular order; with `waitForReads`,
  // once each has read its attachments (at most five seconds).
  std::vector<ClientRecord> ClientRecords(bool waitForReads = true) const {
    std::vector<ClientRecord> records;
    for (const auto& entry : std::filesystem::directory_iterator(env_.At("records"))) {
      const std::string path = entry.path().string();
      if (entry.path().extension() != ".args" || entry.path().stem() == "xdg-email") continue;
      const std::string base = path.substr(0, path.size() - 5);
      ClientRecord record{SplitAtZeros(ReadFileContents(path)), ""};
      if (waitForReads && AppearsWithin(base + ".attachment", 5)) {
        record.attachments = ReadFileContents(base + ".attachment");
      }
      records.push_back(std::move(record));
    }
    return records;
  }

  std::vector<std::string> XdgEmailArguments() const {
    const std::string path = env_.At("records/xdg-email.args");
    return std::filesystem::exists(path) ? SplitAtZeros(ReadFileContents(path))
                                         : std::vector<std::string>();
  }

  MailTestEnvironment env_;
  ScopedEnv path_{"PATH", env_.At("bin") + ":/usr/bin:/bin"};
  ScopedEnv records_{"STANDIN_RECORDS", env_.At("records")};
  // No session bus unless a test starts one: the portal is out of reach.
  ScopedEnv bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env_.At("no-bus")};
  ScopedEnv xdgEmail_{"SEKUVO_XDG_EMAIL", env_.At("bin/fake-xdg-email")};
  ScopedEnv mode_{"STANDIN_MODE", "handover"};
  ScopedEnv clients_{"STANDIN_CLIENTS", env_.At("clients")};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", env_.At("run")};
  ScopedEnv language_{"LANG", "C.UTF-8"};
  ScopedEnv messages_{"LC_MESSAGES", "", true};
  ScopedEnv all_{"LC_ALL", "", true};
};

// The texts of one message and the records that point at them.
struct Message {
  std::vector<std::string> to = {"ontvangst@zebdal.example"};
  std::vector<std::string> cc, bcc;
  std::string subject = "0F1E2D3C";
  std::string note;
  std::string path;
  std::string fileName = "NAARZEB.TXT";

  std::map<std::string, std::string> names;  // the name beside a recipient's address
  std::vector<std::string> addresses;        // "SMTP:" + each recipient
  std::vector<MapiRecipDesc> recipients;
  MapiFileDesc file{};
  MapiMessage record{};

  MapiMessage& Records() {
    addresses.clear();
    recipients.clear();
    for (const auto& [list, recipientClass] :
         {std::pair{&to, MAPI_TO}, std::pair{&cc, MAPI_CC}, std::pair{&bcc, MAPI_BCC}}) {
      for (const std::string& address : *list) addresses.push_back("SMTP:" + address);
      for (size_t i = 0; i < list->size(); ++i) {
        MapiRecipDesc recipient{};
        recipient.ulRecipClass = recipientClass;
        recipients.push_back(recipient);
      }
    }
    for (size_t i = 0; i < recipients.size(); ++i) {
      recipients[i].lpszAddress = addresses[i].data();
      const auto name = names.find(addresses[i].substr(5));
      if (name != names.end()) recipients[i].lpszName = name->second.data();
    }
    record = MapiMessage{};
    record.lpszSubject = subject.empty() ? nullptr : subject.data();
    record.lpszNoteText = note.empty() ? nullptr : note.data();
    record.nRecipCount = static_cast<ULONG>(recipients.size());
    record.lpRecips = recipients.empty() ? nullptr : recipients.data();
    file = MapiFileDesc{};
    file.nPosition = MAPI_NO_POSITION;
    file.lpszPathName = path.data();
    file.lpszFileName = fileName.data();
    record.nFileCount = 1;
    record.lpFiles = &file;
    return record;
  }
};

// A message with every kind of recipient (an address, a name alone with a comma in it, a name
// with an address, an address written as a mailbox with a quoted name) and texts with blanks,
// commas, quotes, apostrophes, backslashes, "%", non-ASCII and line breaks.
Message FullMessage(const std::string& path) {
  Message message;
  message.to = {"ontvangst@zebdal.example", "Zebdal, Ontvangst"};
  message.cc = {"kopie@zebdal.example"};
  message.names = {{"kopie@zebdal.example", "Kopie, K."}};
  message.bcc = {"\"Blind\" <blind@zebdal.example>"};
  message.subject = "Opgave C:\\temp\\new, 'één' \"twee\" 100%";
  message.note = "Regel 1\r\nRegel 2";
  message.path = path;
  return message;
}

TEST_F(DesktopMapi, IsBuiltBesideTheProgram) {
  EXPECT_EQ(std::string(SEKUVO_DESKTOP_MAPI),
            std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo/MAPI32.DLL");
}

// ---- Each client family's own command line ---------------------------------------------------

struct FamilyCase {
  std::string client;
  std::vector<std::string> args;  // after the client's own path; ATTACHMENT for the file
};

void PrintTo(const FamilyCase& row, std::ostream* out) { *out << row.client; }

class ClientFamilies : public DesktopMapi, public ::testing::WithParamInterface<FamilyCase> {};

// Every text reaches the client unchanged: blanks, commas, quotes, apostrophes, backslashes,
// "%", non-ASCII, line breaks, in the texts and in the attachment's path.
TEST_P(ClientFamilies, GetTheirDocumentedCommandLine) {
  UseClient(GetParam().client);
  Message message = FullMessage(env_.PlaceFile("tmp/a,b\\c 'd' %41é/NAARZEB.TXT", kSecured));
  EXPECT_EQ(Send(message.Records()), 0);

  const auto records = ClientRecords();
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::string> expected = GetParam().args;
  // The attachment's folder as it stands (@DIR@), and percent-encoded (@ENC@; the scratch
  // folder's name holds only letters, digits, '-' and '/').
  const std::string folder = env_.At("tmp");
  std::string encoded;
  for (const char c : folder) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  for (std::string& arg : expected) {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"@DIR@", folder}, {"@ENC@", encoded}}) {
      for (size_t at = arg.find(mark); at != std::string::npos; at = arg.find(mark)) {
        arg.replace(at, mark.size(), value);
      }
    }
  }
  EXPECT_EQ(records[0].args, expected);
  EXPECT_EQ(records[0].attachments, kSecured);
}

INSTANTIATE_TEST_SUITE_P(
    Families, ClientFamilies,
    ::testing::Values(
        // thunderbird -compose "to=...,cc=...,subject=...": every value percent-encoded, the
        // recipients as mailboxes, a name with a comma quoted.
        FamilyCase{"thunderbird",
                   {"-compose",
                    "to=ontvangst%40zebdal.example%2C%22Zebdal%2C%20Ontvangst%22,"
                    "cc=%22Kopie%2C%20K.%22%20%3Ckopie%40zebdal.example%3E,"
                    "bcc=Blind%20%3Cblind%40zebdal.example%3E,"
                    "subject=Opgave%20C%3A%5Ctemp%5Cnew%2C%20%27%C3%A9%C3%A9n%27%20%22twee%22%20"
                    "100%25,"
                    "body=Regel%201%0D%0ARegel%202,"
                    "attachment=file%3A%2F%2F@ENC@%2Fa%252Cb%255Cc%2520%2527d%2527%2520%252541%25"
                    "C3%25A9%2FNAARZEB.TXT"}},
        // evolution mailto:...?attach=<file URL>
        FamilyCase{"evolution",
                   {"mailto:ontvangst@zebdal.example,%22Zebdal%2C%20Ontvangst%22?"
                    "cc=%22Kopie%2C%20K.%22%20%3Ckopie%40zebdal.example%3E&"
                    "bcc=Blind%20%3Cblind%40zebdal.example%3E&"
                    "subject=Opgave%20C%3A%5Ctemp%5Cnew%2C%20%27%C3%A9%C3%A9n%27%20%22twee%22%20"
                    "100%25&body=Regel%201%0D%0ARegel%202&"
                    "attach=file%3A%2F%2F@ENC@%2Fa%252Cb%255Cc%2520%2527d%2527%2520%252541%25C3%"
                    "25A9%2FNAARZEB.TXT"}},
        // claws-mail --compose <mailto: URI> --attach <path>
        FamilyCase{"claws-mail",
                   {"--compose",
                    "mailto:ontvangst@zebdal.example,%22Zebdal%2C%20Ontvangst%22?"
                    "cc=%22Kopie%2C%20K.%22%20%3Ckopie%40zebdal.example%3E&"
                    "bcc=Blind%20%3Cblind%40zebdal.example%3E&"
                    "subject=Opgave%20C%3A%5Ctemp%5Cnew%2C%20%27%C3%A9%C3%A9n%27%20%22twee%22%20"
                    "100%25&body=Regel%201%0D%0ARegel%202",
                    "--attach", "@DIR@/a,b\\c 'd' %41é/NAARZEB.TXT"}},
        FamilyCase{"sylpheed",
                   {"--compose",
                    "mailto:ontvangst@zebdal.example,%22Zebdal%2C%20Ontvangst%22?"
                    "cc=%22Kopie%2C%20K.%22%20%3Ckopie%40zebdal.example%3E&"
                    "bcc=Blind%20%3Cblind%40zebdal.example%3E&"
                    "subject=Opgave%20C%3A%5Ctemp%5Cnew%2C%20%27%C3%A9%C3%A9n%27%20%22twee%22%20"
                    "100%25&body=Regel%201%0D%0ARegel%202",
                    "--attach", "@DIR@/a,b\\c 'd' %41é/NAARZEB.TXT"}},
        // kmail --composer --subject=... --attach=<url> -- <to>...
        FamilyCase{"kmail",
                   {"--composer", "--subject=Opgave C:\\temp\\new, 'één' \"twee\" 100%",
                    "--cc=\"Kopie, K.\" <kopie@zebdal.example>",
                    "--bcc=Blind <blind@zebdal.example>", "--body=Regel 1\r\nRegel 2",
                    "--attach=file://@DIR@/a%2Cb%5Cc%20%27d%27%20%2541%C3%A9/NAARZEB.TXT", "--",
                    "ontvangst@zebdal.example", "\"Zebdal, Ontvangst\""}}),
    [](const auto& row) {
      std::string name = row.param.client;
      std::erase(name, '-');
      return name;
    });

// ---- Started detached ---------------------------------------------------------------------

// A client that keeps running (Thunderbird started fresh) does not hold up the caller: the
// call returns after a short watch, while the client goes on and reads its file.
TEST_F(DesktopMapi, ReturnsWhileTheClientRuns) {
  UseClient("thunderbird");
  ScopedEnv stay("STANDIN_MODE", "stay");
  ScopedEnv stayFor("STANDIN_STAY", "5");
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", kSecured);
  const auto start = Clock::now();
  EXPECT_EQ(Send(message.Records()), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500));
  const auto records = ClientRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].attachments, kSecured);
}

// A client that ends with an error at once has not taken the message.
TEST_F(DesktopMapi, AClientThatFailsAtOnceIsAFailure) {
  UseClient("claws-mail");
  ScopedEnv fail("STANDIN_MODE", "fail");
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", kSecured);
  EXPECT_EQ(Send(message.Records()), static_cast<int32_t>(MAPI_E_FAILURE));
  EXPECT_EQ(ClientRecords(false).size(), 1u);
}

// The name the recipient sees is lpszFileName, also when the file itself has another name.
TEST_F(DesktopMapi, TheFileNameIsHonoured) {
  UseClient("claws-mail");
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/copy.tmp", kSecured);
  EXPECT_EQ(Send(message.Records()), 0);
  const auto records = ClientRecords();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records[0].args.size(), 4u);
  EXPECT_EQ(std::filesystem::path(records[0].args[3]).filename(), "NAARZEB.TXT");
  EXPECT_EQ(records[0].attachments, kSecured);
}

// ---- Inside a sandbox ------------------------------------------------------------------------

struct SandboxCase {
  std::string label;
  std::string client;  // the stand-in the launcher runs
  std::string exec;
  std::string keys;
  std::string shared;                 // the folder the sandbox shares, below the runtime dir
  std::vector<std::string> launcher;  // what the launcher is asked before the client's own
};

void PrintTo(const SandboxCase& row, std::ostream* out) { *out << row.label; }

class SandboxedClients : public DesktopMapi, public ::testing::WithParamInterface<SandboxCase> {};

// A known client inside a Flatpak or Snap is started through its launcher with its own command
// line, and reads a copy of the file in the folder its sandbox shares with the host (no
// Documents portal here): never the host's temporary path, which the sandbox cannot see.
TEST_P(SandboxedClients, GetTheirOwnCommandLineAndAFileTheyCanRead) {
  UseClient(GetParam().client, GetParam().exec, GetParam().keys);
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", kSecured);
  bool confirmed = false;
  EXPECT_EQ(Send(message.Records(), &confirmed), 0);
  EXPECT_TRUE(confirmed);

  const auto launches = LauncherRecords();
  ASSERT_EQ(launches.size(), 1u);
  const std::vector<std::string>& expected = GetParam().launcher;
  ASSERT_GT(launches[0].size(), expected.size());
  EXPECT_EQ(
      std::vector<std::string>(launches[0].begin(), launches[0].begin() + std::ssize(expected)),
      expected);
  const auto records = ClientRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].attachments, kSecured);
  const std::string shared = env_.At("run/" + GetParam().shared);
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
    if (entry.is_regular_file()) copies.push_back(entry.path().string());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(std::filesystem::path(copies[0]).filename(), "NAARZEB.TXT");
  EXPECT_EQ(ReadFileContents(copies[0]), kSecured);
  for (const std::string& arg : records[0].args) {
    EXPECT_EQ(arg.find("hand-over"), std::string::npos) << arg;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sandboxes, SandboxedClients,
    ::testing::Values(
        // As Flatpak exports Thunderbird's desktop file.
        SandboxCase{"FlatpakThunderbird",
                    "thunderbird",
                    "flatpak run --branch=stable --arch=x86_64 --command=thunderbird "
                    "--file-forwarding org.mozilla.Thunderbird @@u %u @@",
                    "Categories=Network;Email;\nX-Flatpak=org.mozilla.Thunderbird\n",
                    "app/org.mozilla.Thunderbird",
                    {"flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=thunderbird",
                     "--file-forwarding", "org.mozilla.Thunderbird", "-compose"}},
        SandboxCase{"FlatpakEvolutionByItsId",
                    "evolution",
                    "flatpak run org.gnome.Evolution %U",
                    "Categories=GNOME;GTK;Email;\n",
                    "app/org.gnome.Evolution",
                    {"flatpak", "run", "org.gnome.Evolution"}},
        // As snapd exports Thunderbird's desktop file.
        SandboxCase{"SnapThunderbird",
                    "thunderbird",
                    "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/"
                    "thunderbird_thunderbird.desktop snap run thunderbird %u",
                    "Categories=Network;Email;\n",
                    "snap.thunderbird",
                    {"snap", "run", "thunderbird", "-compose"}},
        SandboxCase{"SnapClawsMail",
                    "claws-mail",
                    "snap run claws-mail.claws-mail %u",
                    "Categories=Network;Email;\n",
                    "snap.claws-mail",
                    {"snap", "run", "claws-mail.claws-mail", "--compose"}}),
    [](const auto& row) { return row.param.label; });

// ---- The desktop entry's field codes ---------------------------------------------------------

// %c is the translated name, %k the entry's path, %i the icon option, %% a percent sign; the
// deprecated codes and the URL code are removed (KMail's entry titles its window with %c).
TEST_F(DesktopMapi, FieldCodesAreExpanded) {
  ScopedEnv language("LANG", "nl_NL.UTF-8");
  UseClient("kmail", "CLIENT -qwindowtitle %c %i --entry=%k %d %D %n %N %v %m 100%% %u",
            "Categories=Qt;KDE;Office;Network;Email;\nName[nl]=KMail\nName[de]=KMail-DE\n"
            "Icon=kmail\n");
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", kSecured);
  EXPECT_EQ(Send(message.Records()), 0);
  const auto records = ClientRecords();
  ASSERT_EQ(records.size(), 1u);
  const std::vector<std::string> head = {"-qwindowtitle",
                                         "KMail",
                                         "--icon",
                                         "kmail",
                                         "--entry=" + env_.At("data/applications/kmail.desktop"),
                                         "100%",
                                         "--composer"};
  ASSERT_GE(records[0].args.size(), head.size());
  EXPECT_EQ(
      std::vector<std::string>(records[0].args.begin(), records[0].args.begin() + std::ssize(head)),
      head);
  EXPECT_EQ(records[0].attachments, kSecured);
}

// ---- Through the transport, as the program sends ----------------------------------------

class DesktopTransport : public DesktopMapi {
 protected:
  // Sends `secured` as the task does, through the desktop library as the system's library.
  bool SendThroughTransport(const std::string& subject, const std::string& secured,
                            int32_t* code = nullptr) {
    TMailTransport transport(true);
    transport.SetAttachmentName("NAARZEB.TXT");
    transport.SetRecipient("ontvangst@zebdal.example");
    transport.SetSubject(subject);
    transport.SetNoteText("Toelichting");
    transport.SetAddressHandling(kAddressAsRecipient);
    EXPECT_TRUE(transport.SelectProvider(transport.DefaultProviderName()));
    const bool sent = transport.SendFile(env_.PlaceFile("secured-" + subject, secured));
    if (code != nullptr) *code = transport.ResultCode();
    resultText_ = transport.ResultText();
    return sent;
  }

  ScopedEnv systemDir_{"SEKUVO_SYSTEM_DIR", std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo"};
  ScopedScriptedApplication application_;
  std::string resultText_;
};

// Two hand-overs in a row: each client reads its file only after the second run, and each
// still finds its own questionnaire.
TEST_F(DesktopTransport, TwoHandOversInARowEachDeliverTheirOwnFile) {
  UseClient("thunderbird");
  ASSERT_TRUE(SendThroughTransport("EERSTE", kSecured + "1")) << resultText_;
  ASSERT_TRUE(SendThroughTransport("TWEEDE", kSecured + "2")) << resultText_;
  const auto records = ClientRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const ClientRecord& record : records) {
    ASSERT_EQ(record.args.size(), 2u);
    const bool first = record.args[1].find("subject=EERSTE") != std::string::npos;
    EXPECT_EQ(record.attachments, kSecured + (first ? "1" : "2")) << record.args[1];
    EXPECT_NE(record.args[1].find("to=ontvangst%40zebdal.example"), std::string::npos);
  }
}

// Where no method can attach the file, the send fails with the text that lets the user save
// the file instead; it is never reported as handed over.
struct NoMethodCase {
  std::string label;
  std::string client;  // empty: no default mail program
  std::string exec;
  std::string desktop;  // XDG_CURRENT_DESKTOP
  bool noRuntimeDir = false;
};

void PrintTo(const NoMethodCase& row, std::ostream* out) { *out << row.label; }

class NoMethod : public DesktopTransport, public ::testing::WithParamInterface<NoMethodCase> {};

TEST_P(NoMethod, IsAFailureWithTheUnusableText) {
  std::unique_ptr<ScopedEnv> desktop;
  if (!GetParam().client.empty()) UseClient(GetParam().client, GetParam().exec);
  if (!GetParam().desktop.empty()) {
    desktop = std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", GetParam().desktop);
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", env_.At("run"), GetParam().noRuntimeDir);
  int32_t code = 0;
  EXPECT_FALSE(SendThroughTransport("0F1E2D3C", kSecured, &code));
  EXPECT_EQ(code, 31);
  EXPECT_NE(resultText_.find("is (nog) niet bruikbaar"), std::string::npos) << resultText_;
  EXPECT_TRUE(ClientRecords(false).empty());
  EXPECT_TRUE(LauncherRecords().empty());
  EXPECT_TRUE(XdgEmailArguments().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, NoMethod,
    ::testing::Values(
        NoMethodCase{"NoDefaultMailProgram", "", "", ""},
        NoMethodCase{"UnknownClientWithoutPortal", "mutt", "CLIENT %u", ""},
        // Neither the Documents portal nor a runtime directory the sandbox shares.
        NoMethodCase{"SandboxedClientWithNowhereToPutTheFile", "thunderbird",
                     "flatpak run --command=thunderbird org.mozilla.Thunderbird %u", "", true},
        // xdg-email would open a bare mailto: link on XFCE.
        NoMethodCase{"ThunderbirdUnderAnotherNameOnXfce", "thunderbird-bin", "CLIENT %u", "XFCE"}),
    [](const auto& row) { return row.param.label; });

// ---- xdg-email, only where it attaches ------------------------------------------------------

// A Thunderbird the library does not know by name, with no portal: xdg-email's own Thunderbird
// path attaches the file, unless the path holds a character that path breaks.
TEST_F(DesktopMapi, XdgEmailOnlyWhereItAttaches) {
  UseClient("thunderbird-bin");
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", kSecured);
  EXPECT_EQ(Send(message.Records()), 0);
  EXPECT_EQ(XdgEmailArguments(),
            (std::vector<std::string>{"--utf8", "--subject", "0F1E2D3C", "--to",
                                      "ontvangst@zebdal.example", "--attach", message.path}));

  std::filesystem::remove(env_.At("records/xdg-email.args"));
  message.path = env_.PlaceFile("tmp/a,b/NAARZEB.TXT", kSecured);
  EXPECT_EQ(Send(message.Records()), static_cast<int32_t>(MAPI_E_FAILURE));
  EXPECT_TRUE(XdgEmailArguments().empty());
}

// ---- The Email portal -----------------------------------------------------------------------

// A private session bus with the stand-in portal on it, answering `response`.
class PortalBus {
 public:
  PortalBus(const MailTestEnvironment& env, const std::string& response)
      : bus_(env.Dir().Path()),
        address_("DBUS_SESSION_BUS_ADDRESS", bus_.Address()),
        record_(env.At("portal.txt")) {
    if (!bus_.Address().empty()) {
      portal_ = std::make_unique<ChildProcess>(
          std::vector<std::string>{SEKUVO_STANDIN_PORTAL, record_, response});
    }
  }
  bool Ready() const { return portal_ != nullptr && AppearsWithin(record_ + ".ready", 20); }
  std::string Report() const { return bus_.Report(); }

  // The options the portal received, key by key.
  std::map<std::string, std::string> Received() const {
    std::map<std::string, std::string> options;
    if (!std::filesystem::exists(record_)) return options;
    std::istringstream in(ReadFileContents(record_));
    for (std::string line; std::getline(in, line);) {
      const size_t equals = line.find('=');
      options[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return options;
  }

 private:
  SessionBus bus_;
  ScopedEnv address_;
  std::string record_;
  std::unique_ptr<ChildProcess> portal_;
};

// A mail program the library does not know gets the message through the portal: the
// recipients as bare addresses (the portal refuses a name), the file as a descriptor. The
// portal cannot say whether the program took the file: the library does not confirm it.
TEST_F(DesktopMapi, AnUnknownMailProgramGetsTheMessageThroughThePortal) {
  UseClient("geary");
  PortalBus bus(env_, "0");
  ASSERT_TRUE(bus.Ready()) << bus.Report();
  Message message = FullMessage(env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", "beveiligd"));
  message.note = "Toelichting";  // the record holds one line per option
  bool confirmed = true;
  EXPECT_EQ(Send(message.Records(), &confirmed), 0);
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(bus.Received(), (std::map<std::string, std::string>{
                                {"parent_window", ""},
                                {"handle_token", bus.Received()["handle_token"]},
                                {"addresses[0]", "ontvangst@zebdal.example"},
                                {"cc[0]", "kopie@zebdal.example"},
                                {"bcc[0]", "blind@zebdal.example"},
                                {"subject", "Opgave C:\\temp\\new, 'één' \"twee\" 100%"},
                                {"body", "Toelichting"},
                                {"attachment_fds[0].name", "NAARZEB.TXT"},
                                {"attachment_fds[0].contents", "beveiligd"},
                            }));
  EXPECT_TRUE(ClientRecords(false).empty());
}

TEST_F(DesktopMapi, ThePortalsAnswerIsTheOutcome) {
  UseClient("mutt");
  Message message;
  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", "beveiligd");
  {
    PortalBus bus(env_, "1");
    ASSERT_TRUE(bus.Ready()) << bus.Report();
    EXPECT_EQ(Send(message.Records()), static_cast<int32_t>(MAPI_USER_ABORT));
  }
  PortalBus bus(env_, "2");
  ASSERT_TRUE(bus.Ready()) << bus.Report();
  EXPECT_EQ(Send(message.Records()), static_cast<int32_t>(MAPI_E_FAILURE));
}

// A browser as the mailto handler is no mail program: the portal would only open a page that
// asks which program to use. The send fails before the portal is asked.
TEST_F(DesktopTransport, ABrowserIsAFailureEvenWithThePortal) {
  UseClient("firefox-esr", "CLIENT %u", "Categories=Network;WebBrowser;\n");
  PortalBus bus(env_, "0");
  ASSERT_TRUE(bus.Ready());
  int32_t code = 0;
  EXPECT_FALSE(SendThroughTransport("0F1E2D3C", kSecured, &code));
  EXPECT_EQ(code, 31);
  EXPECT_NE(resultText_.find("is (nog) niet bruikbaar"), std::string::npos) << resultText_;
  EXPECT_TRUE(bus.Received().empty());
  EXPECT_TRUE(ClientRecords(false).empty());
}

// Through the portal the transport reports the hand-over, with the attachment unconfirmed and
// a warning in the log naming the file.
TEST_F(DesktopTransport, APortalHandOverLeavesTheAttachmentUnconfirmed) {
  UseClient("geary");
  PortalBus bus(env_, "0");
  ASSERT_TRUE(bus.Ready());
  TMailTransport transport(true);
  transport.SetAttachmentName("NAARZEB.TXT");
  transport.SetRecipient("ontvangst@zebdal.example");
  transport.SetNoteText("Toelichting");
  transport.SetAddressHandling(kAddressAsRecipient);
  ASSERT_TRUE(transport.SelectProvider(transport.DefaultProviderName()));
  ASSERT_TRUE(transport.SendFile(env_.PlaceFile("secured", kSecured))) << transport.ResultText();
  EXPECT_FALSE(transport.AttachmentConfirmed());
  EXPECT_NE(env_.LogText().find("attachment not confirmed"), std::string::npos);
  EXPECT_NE(env_.LogText().find(transport.AttachmentLongPath()), std::string::npos);
  EXPECT_EQ(bus.Received()["attachment_fds[0].name"], "NAARZEB.TXT");
}

// ---- Faulty messages ------------------------------------------------------------------------

TEST_F(DesktopMapi, FaultyMessagesAreRefusedWithoutOpeningAnything) {
  UseClient("thunderbird");
  Message message;
  message.path = env_.At("tmp/GONE.TXT");
  EXPECT_EQ(Send(message.Records()), static_cast<int32_t>(MAPI_E_ATTACHMENT_NOT_FOUND));

  message.path = env_.At("tmp");
  EXPECT_EQ(Send(message.Records()), static_cast<int32_t>(MAPI_E_ATTACHMENT_NOT_FOUND));

  message.path = env_.PlaceFile("tmp/hand-over/NAARZEB.TXT", kSecured);
  MapiMessage& records = message.Records();
  message.recipients[0].ulRecipClass = MAPI_ORIG;
  EXPECT_EQ(Send(records), static_cast<int32_t>(MAPI_E_BAD_RECIPTYPE));

  message.Records().lpRecips = nullptr;
  EXPECT_EQ(Send(message.record), static_cast<int32_t>(MAPI_E_INVALID_RECIPS));

  message.Records().lpFiles = nullptr;
  EXPECT_EQ(Send(message.record), static_cast<int32_t>(MAPI_E_ATTACHMENT_NOT_FOUND));

  auto mapi = TCustomSimpleMapi::CreateForLibrary(SEKUVO_DESKTOP_MAPI, kSendMailProcs);
  auto sendMail = reinterpret_cast<LPMAPISENDMAIL>(mapi->GetProc(TMapiProc::MAPISendMail));
  EXPECT_EQ(sendMail(0, 0, nullptr, 0, 0), MAPI_E_INVALID_MESSAGE);
  EXPECT_TRUE(ClientRecords(false).empty());
}

}  // namespace
}  // namespace sekuvo
