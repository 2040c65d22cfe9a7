/*
 * Follows a mail transport from choosing a provider to the result code and text that a send leaves
 * behind. The registered mail client is a recording library that writes down the message it
 * receives, so tests compare that record with the settings, the attachment folder, the preferences
 * and the log. Environment variables set before a send control what the library returns and when
 * it returns. Further tests work on the parts directly: the naming and cleaning up of attachment
 * files, the thread that runs the send while the main thread waits, and the lookup of the default
 * program.
 */
#include "mail/SKVMail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "mail/MapiErrors.h"
#include "mail/MapiVariants.h"
#include "os/Directories.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/Registry.h"
#include "platform/SKVReg.h"
#include "platform/SKVUtil.h"
#include "rtl/Application.h"
#include "tests/mail/support/HiveText.h"
#include "tests/mail/support/MailTestEnvironment.h"
#include "tests/support/ScriptedApplication.h"

namespace sekuvo {
namespace {

using test::ClientsHive;
using test::MailTestEnvironment;
using test::MapiRecord;
using test::ScopedEnv;

const std::string kAddress = "ontvangst@zebdal.example";
// Contains CRLF line ends, so a copy that converted line ends would fail the comparison with the
// attached file.
const std::string kSecured = "-----BEGIN-----\r\nbeveiligd\r\n-----END-----\r\n";
// Common opening of the messages that continue on the same line; those that go on after a line
// break spell it out themselves.
const std::string kNotSent = "Het bericht is NIET verzonden.";

// The value `name` of the user's preferences, or nothing.
std::optional<std::string> Preference(const std::string& name) {
  os::RegistryValue value;
  const std::string key =
      "Software\\Zebhuis\\Sekuvo\\" + TRegisteredSettings::VersionText() + "\\Preferences";
  // A failed query gives nullopt, while a value stored as empty gives "". The tests depend on that
  // difference to tell a save of empty text from no save.
  if (os::RegistryQueryValue(os::RegistryHive::kCurrentUser, key, name, value) != 0) {
    return std::nullopt;
  }
  // Cuts the data at the first NUL; without one, find returns npos and substr keeps the whole
  // text.
  return value.data.substr(0, value.data.find('\0'));
}

// A machine with the recording library registered as the mail client "Recorder", a secured
// file to send and a transport filled in as the task fills it.
class Transport : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so library_ already holds the path of
  // a placed file.
  Transport() {
    env_.WriteMachineHive(ClientsHive("", {{"Recorder", library_, ""}}));
    transport_.SetAttachmentName("NAARZEB.TXT");
    transport_.SetRecipient(kAddress);
    transport_.SetSubject("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    transport_.SetParentWindow(4242);
    transport_.SetNoteText("Toelichting voor " + kAddress);
    transport_.SetProfileName("Standaard");
    transport_.SetAddressHandling(kAddressAsRecipient);
  }

  // Selects the recorder and sends the secured file; returns the one record.
  MapiRecord Send() {
    // Written in small letters on purpose of the check: the client is registered as "Recorder", so
    // each use of this helper also covers matching without case.
    EXPECT_TRUE(transport_.SelectProvider("recorder"));
    EXPECT_TRUE(transport_.SendFile(secured_)) << transport_.ResultText();
    const auto records = env_.Records();
    EXPECT_EQ(records.size(), 1u);
    // ASSERT macros cannot be used in a function that returns a value. The empty record avoids
    // indexing an empty vector after the non-fatal check above has failed.
    return records.empty() ? MapiRecord() : records[0];
  }

  std::string TempDir() const { return GetTempDirectory(); }
  // The hand-over folders in the temporary directory, with their trailing delimiter.
  std::vector<std::string> HandOverFolders() const {
    std::vector<std::string> names;
    std::vector<std::string> folders;
    os::ListDirectory(TempDir(), names);
    for (const std::string& name : names) {
      // rfind with position 0 can match at the very start only, which makes this a test for the
      // prefix. The names are appended directly to TempDir(), which therefore has to end in a
      // delimiter.
      if (name.rfind(kHandOverFolderPrefix, 0) == 0) folders.push_back(TempDir() + name + "/");
    }
    return folders;
  }
  // The one hand-over folder; empty when there is not exactly one.
  std::string HandOverFolder() const {
    const auto folders = HandOverFolders();
    return folders.size() == 1 ? folders[0] : std::string();
  }

  // The order of these members matters: library_ and secured_ are initialised through env_, which
  // must come first. Destruction runs the other way, so the transport is gone before the
  // environment is.
  MailTestEnvironment env_;
  ScopedScriptedApplication application_;
  std::string library_ = env_.PlaceRecordingLibrary("lib/RECMAPI.DLL");
  std::string secured_ = env_.PlaceFile("secured.txt", kSecured);
  // The argument is the omit-note flag, which is why the record shows a null note text although
  // the constructor above sets one.
  TMailTransport transport_{true};
};

TEST_F(Transport, SuccessHandsOverTheRecordsAsFilled) {
  const MapiRecord record = Send();
  // The record is compared as a whole, so an extra or missing field fails too. The flags
  // 0x0000000B are 8 + 2 + 1, in Simple MAPI the dialog, new-session and logon-UI flags; recipient
  // class 1 is a To recipient, and position 0xFFFFFFFF is -1, an attachment without a place in the
  // text.
  const MapiRecord expected = {
      {"session", "0"},
      {"uiParam", "4242"},
      {"flags", "0x0000000B"},
      {"reserved", "0"},
      {"message", "(set)"},
      {"ulReserved", "0"},
      {"subject", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
      {"noteText", "(null)"},
      {"messageType", "(null)"},
      {"dateReceived", "(null)"},
      {"conversationID", "(null)"},
      {"messageFlags", "0x00000000"},
      {"originator", "(null)"},
      {"recipCount", "1"},
      {"recips", "(set)"},
      {"recip0.reserved", "0"},
      {"recip0.class", "1"},
      {"recip0.name", kAddress},
      {"recip0.address", "SMTP:" + kAddress},
      {"recip0.eidSize", "0"},
      {"recip0.entryID", "(null)"},
      {"fileCount", "1"},
      {"files", "(set)"},
      {"file0.reserved", "0"},
      {"file0.flags", "0x00000000"},
      {"file0.position", "0xFFFFFFFF"},
      {"file0.pathName", HandOverFolder() + "NAARZEB.TXT"},
      {"file0.fileName", "NAARZEB.TXT"},
      {"file0.fileType", "(null)"},
  };
  EXPECT_EQ(record, expected);

  EXPECT_EQ(transport_.ResultCode(), 0);
  EXPECT_EQ(transport_.ResultText(), "");
  EXPECT_EQ(transport_.ResultMessage(), "");
  EXPECT_EQ(transport_.SelectedName(), "Recorder");
  EXPECT_EQ(transport_.SelectedReportName(), "Recorder");
  EXPECT_EQ(transport_.AttachmentLongPath(), HandOverFolder() + "NAARZEB.TXT");
  std::string attached;
  // The copy has to be there after the send has returned: success does not remove the hand-over
  // folder.
  EXPECT_TRUE(os::ReadWholeFile(HandOverFolder() + "NAARZEB.TXT", attached));
  EXPECT_EQ(attached, kSecured);
  // The recipient is saved as it was entered, without the "SMTP:" that the record carries. The two
  // resolved values are stored as empty text, not left out.
  EXPECT_EQ(Preference("RawRecipient"), kAddress);
  EXPECT_EQ(Preference("ResolvedName"), "");
  EXPECT_EQ(Preference("ResolvedAddress"), "");

  const std::string log = env_.LogText();
  for (const char* line :
       {"SimpleMapiProvider Recorder created",
        "SimpleMapi Recipient rewritten from ontvangst@zebdal.example to "
        "SMTP:ontvangst@zebdal.example",
        "SimpleMapi Attachment send requested", "Info: SimpleMapi SendMail OK"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

struct NoteCase {
  std::string label;
  bool omitNoteText;
  std::string noteText;
  // The expected noteText field of the record, where "(null)" stands for a null pointer.
  std::string sent;
};

void PrintTo(const NoteCase& row, std::ostream* out) { *out << row.label; }

// Transport already derives from testing::Test, so the parameter comes in through
// WithParamInterface and not through a second Test base.
class NoteText : public Transport, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(NoteText, IsSentUnlessOmitted) {
  // The omit flag is a constructor argument, so the fixture's own transport cannot serve here. No
  // recipient is set, and the send is still expected to succeed.
  TMailTransport transport(GetParam().omitNoteText);
  transport.SetNoteText(GetParam().noteText);
  transport.SetAttachmentName("NAARZEB.TXT");
  // Without a note text the selection reports false, but the provider is selected.
  EXPECT_EQ(transport.SelectProvider("Recorder"), !GetParam().noteText.empty());
  ASSERT_TRUE(transport.SendFile(secured_));
  EXPECT_EQ(env_.Records().at(0).at("noteText"), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteText,
    ::testing::Values(
        NoteCase{"Omitted", true, "Toelichting", "(null)"},
        NoteCase{"Given", false, "Toelichting", "Toelichting"},
        NoteCase{"DefaultWhenEmpty", false, "",
                 "De door u ingevulde vragenlijst is versleuteld opgenomen in de bijlage van deze "
                 "e-mail."}),
    [](const auto& row) { return row.param.label; });

TEST_F(Transport, ClipboardAddressLeavesTheRecipientOut) {
  // Has to precede Send(), which is where the address goes to the clipboard.
  application_->SetClipboardAvailable(true);
  transport_.SetAddressHandling(kAddressToClipboard);
  const MapiRecord record = Send();
  EXPECT_EQ(application_->ClipboardTexts(), std::vector<std::string>{kAddress});
  EXPECT_EQ(record.at("recipCount"), "0");
  EXPECT_EQ(record.at("recips"), "(null)");
}

TEST_F(Transport, WithoutClipboardTheAddressIsLoggedAndTheSendGoesOn) {
  application_->SetClipboardAvailable(false);
  transport_.SetAddressHandling(kAddressToClipboard);
  const MapiRecord record = Send();
  EXPECT_EQ(record.at("recipCount"), "0");
  EXPECT_NE(env_.LogText().find("no clipboard for the recipient address " + kAddress),
            std::string::npos);
}

TEST_F(Transport, AddressNotPassed) {
  // With a working clipboard, the empty list below means that no text was offered, not that an
  // attempt failed.
  application_->SetClipboardAvailable(true);
  transport_.SetAddressHandling(kAddressNotPassed);
  const MapiRecord record = Send();
  EXPECT_EQ(record.at("recipCount"), "0");
  EXPECT_TRUE(application_->ClipboardTexts().empty());
}

TEST_F(Transport, EmptyRecipientStillGetsItsSmtpRecord) {
  transport_.SetRecipient("");
  const MapiRecord record = Send();
  EXPECT_EQ(record.at("recipCount"), "1");
  EXPECT_EQ(record.at("recip0.name"), "(null)");
  // The prefix is added even to an empty address, while the empty name becomes a null pointer.
  EXPECT_EQ(record.at("recip0.address"), "SMTP:");
}

TEST_F(Transport, ResultTextBeforeAnySend) {
  // A new transport starts with code 1, the same as a cancelled send, but its text differs from
  // the message in the Cancelled row below.
  EXPECT_EQ(transport_.ResultCode(), 1);
  EXPECT_EQ(transport_.ResultText(), "Het verzendproces is geannuleerd");
}

// ---- Failed sends -------------------------------------------------------------------------

struct FailureCase {
  std::string label;
  // What the library returns. It can differ from the code the transport reports: 2 comes out as
  // 31.
  int mapiResult;
  int32_t resultCode;
  std::string message;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.label; }

class FailedSend : public Transport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSend, CodeAndMessage) {
  // Sets the value the library will return, so it must be in place before SendFile and stay until
  // the end of the test.
  ScopedEnv result("SEKUVO_MAPI_RESULT", std::to_string(GetParam().mapiResult));
  ASSERT_TRUE(transport_.SelectProvider("Recorder"));
  EXPECT_FALSE(transport_.SendFile(secured_));
  EXPECT_EQ(transport_.ResultCode(), GetParam().resultCode);
  EXPECT_EQ(transport_.ResultMessage(), GetParam().message);
  EXPECT_EQ(transport_.ResultText(), GetParam().message);
  // A failed send must leave the preference absent, not store it as empty.
  EXPECT_EQ(Preference("RawRecipient"), std::nullopt);
  EXPECT_NE(env_.LogText().find("Error: SimpleMapi SendMail Failed: "), std::string::npos);
  // The logged text belongs to the reported code, so for a library result of 2 it is the text for
  // 31.
  EXPECT_NE(
      env_.LogText().find("Error: SimpleMapi failed: " + MapiErrorText(GetParam().resultCode)),
      std::string::npos);
}

// Shared by two rows, because library results 2 and 31 both end in code 31. The name in quotes is
// that of the selected provider.
const std::string kUnusable =
    "Het bericht is NIET verzonden.\r\n\r\nHet gekozen e-mailprogramma\r\n'Recorder'\r\nis (nog) "
    "niet bruikbaar.\r\n\r\nKies - indien beschikbaar - een ander programma, of \r\nwijzig uw "
    "instellingen.";

INSTANTIATE_TEST_SUITE_P(
    Results, FailedSend,
    ::testing::Values(
        FailureCase{"Cancelled", 1, 1,
                    "Het bericht is NIET verzonden.\r\nHet versturen via e-mail is geannuleerd."},
        FailureCase{"MapiFailure", 2, 31, kUnusable},
        FailureCase{"SendMailFailed", 31, 31, kUnusable},
        FailureCase{"AttachmentNotFound", 11, 11,
                    kNotSent + " Het berichtaanhangsel is niet gevonden."},
        FailureCase{"Timeout", 32, 32, kNotSent + " Het verzendproces heeft te veel tijd nodig."}),
    [](const auto& row) { return row.param.label; });

TEST_F(Transport, LibraryThatDoesNotLoad) {
  ASSERT_TRUE(transport_.SelectProvider("Recorder"));
  // Deleted after the selection, because a client whose library is missing would not be in the
  // list to select.
  ASSERT_TRUE(os::DeleteFile(library_));
  EXPECT_FALSE(transport_.SendFile(secured_));
  EXPECT_EQ(transport_.ResultCode(), static_cast<int32_t>(os::kErrorModNotFound));
  // The code is the Windows-style module error, but the text comes from the POSIX message for
  // ENOENT with a full stop added.
  EXPECT_EQ(transport_.ResultText(), kNotSent + " " + std::strerror(ENOENT) + ".");
  EXPECT_TRUE(env_.Records().empty());
}

TEST_F(Transport, ProgramNoLongerAvailable) {
  // Removes the Recorder registered by the fixture, so the system's entry is what remains to be
  // selected.
  env_.WriteMachineHive("");
  const std::string systemMapi = env_.PlaceSystemMapi();
  // The name earlier versions saved for the system's entry.
  ASSERT_TRUE(transport_.SelectProvider("Standaard Windows e-mailclient"));
  ASSERT_TRUE(os::DeleteFile(systemMapi));
  EXPECT_FALSE(transport_.SendFile(secured_));
  // A vanished system library is reported as no product, unlike the registered client's library in
  // the test above, which gives the module error.
  EXPECT_EQ(transport_.ResultCode(), kMapiNoProduct);
  EXPECT_EQ(transport_.ResultText(),
            "Het bericht is NIET verzonden.\r\nEr is geen e-mailprogramma geselecteerd.");
}

TEST_F(Transport, NoProviderSelected) {
  // An unknown name and an empty one both leave the transport without a provider; there is no
  // fallback to a default.
  EXPECT_FALSE(transport_.SelectProvider("Onbekend"));
  EXPECT_FALSE(transport_.SelectProvider(""));
  EXPECT_FALSE(transport_.SendFile(secured_));
  // Here 2 is reported as it is, whereas a 2 returned by the library itself comes out as 31.
  EXPECT_EQ(transport_.ResultCode(), 2);
  EXPECT_EQ(transport_.ResultText(), kNotSent + " Het verzendproces heeft gefaald.");
}

TEST_F(Transport, SecuredFileThatCannotBeCopied) {
  ASSERT_TRUE(transport_.SelectProvider("Recorder"));
  EXPECT_FALSE(transport_.SendFile(env_.At("missing.txt")));
  EXPECT_EQ(transport_.ResultCode(), static_cast<int32_t>(os::kErrorFileNotFound));
  // Searches up to the folder prefix and no further, since the rest of the folder name differs
  // from send to send.
  EXPECT_NE(env_.LogText().find("Error: SimpleMapi cannot use attachment file " + TempDir() +
                                kHandOverFolderPrefix),
            std::string::npos);
  EXPECT_TRUE(env_.Records().empty());
}

TEST_F(Transport, NoTemporaryDirectory) {
  ASSERT_TRUE(transport_.SelectProvider("Recorder"));
  // Points the temporary directory at a regular file, so no hand-over folder can be created in it
  // while the secured file itself stays readable.
  ScopedEnv noTemp("TMPDIR", env_.At("secured.txt"));
  EXPECT_FALSE(transport_.SendFile(secured_));
  EXPECT_EQ(transport_.ResultCode(), 2);
  EXPECT_EQ(transport_.ResultText(), kNotSent + " Het verzendproces heeft gefaald.");
  EXPECT_NE(env_.LogText().find("Error: SimpleMapi cannot use attachment file "),
            std::string::npos);
}

// ---- The attachment file ------------------------------------------------------------------

// Each send gets a folder of its own: a second send never replaces the file of the first, and
// files in the temporary directory itself (the leftovers of older versions) stay untouched.
TEST_F(Transport, EverySendHasAFolderOfItsOwn) {
  const std::string temp = TempDir();
  // PlaceFile takes a path relative to the environment's directory. With "/x/env" of 6 characters
  // and "/x/env/tmp/" as temp, substr(7) leaves "tmp/"; the extra 1 skips the slash.
  env_.PlaceFile(temp.substr(env_.Dir().Path().size() + 1) + "NAARZEB.TXT", "oud");
  ASSERT_TRUE(transport_.SelectProvider("Recorder"));
  ASSERT_TRUE(transport_.SendFile(secured_));
  const std::string first = transport_.AttachmentLongPath();

  TMailTransport second(true);
  second.SetAttachmentName("NAARZEB.TXT");
  second.SetNoteText("Toelichting");
  ASSERT_TRUE(second.SelectProvider("Recorder"));
  const std::string otherSecured = env_.PlaceFile("other.txt", "tweede vragenlijst");
  ASSERT_TRUE(second.SendFile(otherSecured));

  EXPECT_EQ(HandOverFolders().size(), 2u);
  EXPECT_NE(first, second.AttachmentLongPath());
  const auto records = env_.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].at("file0.pathName"), first);
  EXPECT_EQ(records[1].at("file0.pathName"), second.AttachmentLongPath());
  // The files are read after both sends, so a second send that had overwritten the first file
  // would show up here.
  std::string content;
  EXPECT_TRUE(os::ReadWholeFile(first, content));
  EXPECT_EQ(content, kSecured);
  EXPECT_TRUE(os::ReadWholeFile(second.AttachmentLongPath(), content));
  EXPECT_EQ(content, "tweede vragenlijst");
  EXPECT_TRUE(os::ReadWholeFile(temp + "NAARZEB.TXT", content));
  EXPECT_EQ(content, "oud");
}

// A send removes the hand-over folders older than a week and nothing else.
TEST_F(Transport, OldHandOverFoldersAreRemoved) {
  const std::string temp = TempDir();
  const std::string relativeTemp = temp.substr(env_.Dir().Path().size() + 1);
  const std::string old = "mail-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  const std::string young = "mail-1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  // Shares the "mail-" start but has no identifier after it. It is made the oldest of the three,
  // so its age cannot be what saves it.
  const std::string foreign = "mail-notes";
  for (const std::string& folder : {old, young, foreign}) {
    env_.PlaceFile(relativeTemp + folder + "/NAARZEB.TXT", "oud");
  }
  // A subfolder with a file makes the removal work through more than one level.
  env_.PlaceFile(relativeTemp + old + "/attach-x/ANDERS.TXT", "oud");
  const std::string outside = env_.PlaceFile("outside/keep.txt", "blijft");
  // A link to a folder outside the temporary directory: the removal has to delete the link without
  // following it, or keep.txt would be lost.
  std::filesystem::create_directory_symlink(env_.At("outside"), temp + old + "/link");
  // Must run after the folders are filled, because adding an entry to a directory renews its
  // modification time.
  const auto ageBy = [&](const std::string& folder, int64_t seconds) {
    const struct timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (temp + folder).c_str(), times, 0), 0);
  };
  constexpr int64_t kDay = 24 * 60 * 60;
  // One day on either side of the limit of seven: 8 days must go and 6 days must stay.
  ageBy(old, 8 * kDay);
  ageBy(young, 6 * kDay);
  ageBy(foreign, 30 * kDay);

  Send();
  EXPECT_FALSE(os::DirectoryExists(temp + old));
  EXPECT_TRUE(os::FileExists(outside));
  EXPECT_TRUE(os::FileExists(temp + young + "/NAARZEB.TXT"));
  EXPECT_TRUE(os::FileExists(temp + foreign + "/NAARZEB.TXT"));
  EXPECT_NE(env_.LogText().find("removed the old attachment folder " + temp + old),
            std::string::npos);
}

struct AttachmentNameCase {
  std::string name;
  std::string blocked;  // a name made undeletable first; empty for none
  // The expected file name, without the folder.
  std::string file;
};

void PrintTo(const AttachmentNameCase& row, std::ostream* out) {
  *out << "\"" << row.name << "\"";
  if (!row.blocked.empty()) *out << " with \"" << row.blocked << "\" taken";
}

class AttachmentName : public ::testing::TestWithParam<AttachmentNameCase> {
 protected:
  MailTestEnvironment env_;
};

// The leftover rule inside a hand-over folder.
TEST_P(AttachmentName, InTheHandOverFolder) {
  const std::string folder = env_.At("folder") + "/";
  // An ordinary leftover under the first numbered name. The last row still expects NAA0001.TXT, so
  // a file that can be deleted does not block its name.
  env_.PlaceFile("folder/NAA0001.TXT", "oud");
  // A directory with something in it takes the name, and deleting it as a file fails.
  if (!GetParam().blocked.empty()) env_.PlaceFile("folder/" + GetParam().blocked + "/inhoud", "");
  const std::string path = UniqueAttachmentFile(folder, GetParam().name);
  EXPECT_EQ(path, folder + GetParam().file);
  // The function returns more than a free name: the file has to exist when it returns.
  EXPECT_TRUE(os::FileExists(path));
}

// The rows trace the rule. "VERSLAG" gets the extension .TXT, an empty name becomes NAARZEB.TXT,
// and "../../buiten.txt" loses its path. If the name is blocked, the first three letters and a
// number take over, so NAARZEB gives NAA0001.TXT; the two-letter "AB" contributes nothing and
// gives 0001.TXT.
INSTANTIATE_TEST_SUITE_P(Names, AttachmentName,
                         ::testing::Values(AttachmentNameCase{"NAARZEB.TXT", "", "NAARZEB.TXT"},
                                           AttachmentNameCase{"VERSLAG", "", "VERSLAG.TXT"},
                                           AttachmentNameCase{"", "", "NAARZEB.TXT"},
                                           AttachmentNameCase{"../../buiten.txt", "", "buiten.txt"},
                                           AttachmentNameCase{"AB.TXT", "AB.TXT", "0001.TXT"},
                                           AttachmentNameCase{"NAARZEB.TXT", "NAARZEB.TXT",
                                                              "NAA0001.TXT"}));

TEST(UniqueAttachmentFile, EmptyWithoutFolder) {
  // Without a folder the result is empty, not a bare name that would refer to the working
  // directory.
  EXPECT_EQ(UniqueAttachmentFile("", "NAARZEB.TXT"), "");
}

// ---- The send thread ----------------------------------------------------------------------

TEST_F(Transport, MessagesAreProcessedWhileTheMailProgramRuns) {
  // The library returns only once the release file exists, which a posted message creates: the
  // send completes only when the waiting main thread handles its messages.
  const std::string release = env_.At("release");
  ScopedEnv held("SEKUVO_MAPI_RELEASE", release);
  class Releaser : public TMessageReceiver {
   public:
    explicit Releaser(const MailTestEnvironment& env) : env_(env) {}
    // Creates the file that the library is waiting for. The message number and arguments are
    // ignored, so their values in the post below have no bearing on the result.
    void HandleMessage(uint32_t, uintptr_t, intptr_t) override { env_.PlaceFile("release", ""); }

   private:
    const MailTestEnvironment& env_;
  } releaser(env_);
  ASSERT_TRUE(transport_.SelectProvider("Recorder"));
  // Waits for the record first, which shows that the library has been entered. The message is
  // therefore posted during the send and cannot be handled before it begins.
  std::thread poster([&] {
    while (env_.Records().empty()) std::this_thread::yield();
    Application().PostMessage(releaser, 38690, 0, 0);
  });
  EXPECT_TRUE(transport_.SendFile(secured_)) << transport_.ResultText();
  // The lambda refers to local variables of this test, so the thread has to end before they go out
  // of scope.
  poster.join();
  EXPECT_TRUE(os::FileExists(release));
}

// Pairs the library's result with the thread's return value. Codes 0, 1 and 26 pass unchanged,
// while 2 becomes 31, the same mapping that the transport reports.
struct ThreadCase {
  int mapiResult;
  int32_t threadResult;
};

void PrintTo(const ThreadCase& row, std::ostream* out) { *out << row.mapiResult; }

class SendThread : public ::testing::TestWithParam<ThreadCase> {
 protected:
  MailTestEnvironment env_;
  ScopedScriptedApplication application_;
};

// A mail program that returns before the first wait still yields its code.
TEST_P(SendThread, ResultOfAThreadThatEndedBeforeTheWait) {
  ScopedEnv result("SEKUVO_MAPI_RESULT", std::to_string(GetParam().mapiResult));
  auto mapi = TCustomSimpleMapi::CreateForLibrary(env_.PlaceRecordingLibrary("RECMAPI.DLL"),
                                                  kSendMailProcs);
  MapiMessage message{};
  // Declared after mapi and message, so it is destroyed before the two objects it was given.
  TSendMailMonitorThread thread(*mapi, message, kSendMailFlags);
  while (!thread.Finished()) std::this_thread::yield();
  // The 0 says that the wait succeeded, whatever the library returned; the library's own outcome
  // is read from ReturnValue().
  EXPECT_EQ(thread.TimedWaitForSendMail(), 0);
  EXPECT_EQ(thread.ReturnValue(), GetParam().threadResult);
}

INSTANTIATE_TEST_SUITE_P(Codes, SendThread,
                         ::testing::Values(ThreadCase{0, 0}, ThreadCase{1, 1}, ThreadCase{2, 31},
                                           ThreadCase{26, 26}));

TEST(SendThreadOffTheMainThread, ShowsABoxAndWaitsOnce) {
  MailTestEnvironment env;
  ScopedScriptedApplication application;
  const std::string release = env.At("release");
  // Holds the library call open, so the send cannot have finished by the time the wait is tried.
  ScopedEnv held("SEKUVO_MAPI_RELEASE", release);
  auto mapi =
      TCustomSimpleMapi::CreateForLibrary(env.PlaceRecordingLibrary("RECMAPI.DLL"), kSendMailProcs);
  MapiMessage message{};
  {
    TSendMailMonitorThread thread(*mapi, message, kSendMailFlags);
    // Starts at a value that differs from the expected one, so a wait that never stored its result
    // would be noticed.
    int32_t waited = -1;
    // Runs the wait on a thread that is not the main one and joins it at once, so waited can be
    // read safely afterwards.
    std::thread([&] { waited = thread.TimedWaitForSendMail(); }).join();
    EXPECT_EQ(waited, kMapiTimeout);
    // Has to come before the closing brace, where the send thread is destroyed: until this file
    // exists the library call does not return.
    env.PlaceFile("release", "");
  }
  ASSERT_EQ(application->Boxes().size(), 1u);
  EXPECT_EQ(application->Boxes()[0].text, "not Main thread");
  EXPECT_EQ(application->Boxes()[0].caption, "TSendMailMonitorThread.TimedWaitForSendMail");
}

// ---- The default mail program -------------------------------------------------------------

TEST(DefaultProviderName, OfAFreshList) {
  MailTestEnvironment env;
  // One transport answers all four lookups. The answers follow the changes to the machine, so it
  // does not hold on to the list of an earlier call.
  TMailTransport transport(true);
  EXPECT_EQ(transport.DefaultProviderName(), "");
  env.PlaceSystemMapi();
  // The first lookup ran without a system library, and what was found about the variant classes is
  // cached. Without this reset the newly placed library could be overlooked.
  detail::ResetVariantCaches();
  EXPECT_EQ(transport.DefaultProviderName(), "Standaard e-mailprogramma");
  const std::string library = env.PlaceRecordingLibrary("lib/RECMAPI.DLL");
  // Only registered clients change here, and no cache reset is needed for the new default to be
  // seen.
  env.WriteMachineHive(
      ClientsHive("Recorder", {{"Beheer", library, ""}, {"Recorder", library, ""}}));
  EXPECT_EQ(transport.DefaultProviderName(), "Recorder");
  // No default is named and the system library is deleted below, so the first entry in sorted
  // order is the answer: Beheer, although Zeta is listed first.
  env.WriteMachineHive(ClientsHive("", {{"Zeta", library, ""}, {"Beheer", library, ""}}));
  detail::ResetVariantCaches();
  ASSERT_TRUE(os::DeleteFile(env.At("system/MAPI32.DLL")));
  EXPECT_EQ(transport.DefaultProviderName(), "Beheer");
}

}  // namespace
}  // namespace sekuvo
