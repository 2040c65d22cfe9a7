// The desktop's Simple MAPI library (lib/sekuvo/MAPI32.DLL), with a fake xdg-email in place of
// the real one: the fake writes its arguments, one a line, and exits with the code it is told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "mail/SKVMail.h"
#include "mail/SmplMapi.h"
#include "platform/SKVUtil.h"
#include "tests/mail/support/MailTestEnvironment.h"
#include "tests/support/ScriptedApplication.h"

namespace sekuvo {
namespace {

using testing::MailTestEnvironment;
using testing::ScopedEnv;

const std::string kFakeXdgEmail =
    "#!/bin/sh\n"
    "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$FAKE_XDG_ARGUMENTS\"\n"
    "exit \"${FAKE_XDG_EXIT:-0}\"\n";

class DesktopMapi : public ::testing::Test {
 protected:
  DesktopMapi()
      : program_(env_.PlaceFile("bin/xdg-email", kFakeXdgEmail)),
        xdgEmail_("SEKUVO_XDG_EMAIL", program_),
        arguments_("FAKE_XDG_ARGUMENTS", env_.At("arguments.txt")),
        attachment_(env_.PlaceFile("attach/NAARZEB.TXT", "beveiligd")) {
    chmod(program_.c_str(), 0755);
  }

  // Sends `message` through the desktop's library; returns its result code.
  int32_t Send(MapiMessage& message) {
    auto mapi = TCustomSimpleMapi::CreateForLibrary(SEKUVO_DESKTOP_MAPI, kSendMailProcs);
    try {
      mapi->SendMail(message, kSendMailFlags);
      return 0;
    } catch (const ESimpleMapiError& error) {
      return error.ErrorCode();
    }
  }

  // The arguments xdg-email was given; empty when it did not run.
  std::vector<std::string> Arguments() const {
    std::vector<std::string> lines;
    std::istringstream in(env_.Dir().ReadFile("arguments.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  MailTestEnvironment env_;
  std::string program_;
  ScopedEnv xdgEmail_;
  ScopedEnv arguments_;
  std::string attachment_;
};

// Writable copies of the texts a message points to.
struct MessageTexts {
  std::string subject = "0F1E2D3C";
  std::string note = "Toelichting";
  std::string address = "SMTP:ontvangst@zebdal.example";
  std::string name = "ontvangst@zebdal.example";
  std::string path;
  std::string fileName = "NAARZEB.TXT";
};

struct Records {
  MapiMessage message{};
  MapiRecipDesc recipient{};
  MapiFileDesc file{};
};

void Fill(Records& records, MessageTexts& texts, ULONG recipientClass = MAPI_TO) {
  records.message.lpszSubject = texts.subject.data();
  records.message.lpszNoteText = texts.note.data();
  records.recipient.ulRecipClass = recipientClass;
  records.recipient.lpszName = texts.name.data();
  records.recipient.lpszAddress = texts.address.data();
  records.message.nRecipCount = 1;
  records.message.lpRecips = &records.recipient;
  records.file.nPosition = MAPI_NO_POSITION;
  records.file.lpszPathName = texts.path.data();
  records.file.lpszFileName = texts.fileName.data();
  records.message.nFileCount = 1;
  records.message.lpFiles = &records.file;
}

TEST_F(DesktopMapi, IsBuiltBesideTheProgram) {
  EXPECT_EQ(std::string(SEKUVO_DESKTOP_MAPI), std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo/MAPI32.DLL");
}

TEST_F(DesktopMapi, OpensTheMailProgramWithEveryField) {
  MessageTexts texts{.path = attachment_};
  Records records;
  Fill(records, texts);
  EXPECT_EQ(Send(records.message), 0);
  EXPECT_EQ(Arguments(), (std::vector<std::string>{
                             "--utf8", "--subject", "0F1E2D3C", "--body", "Toelichting", "--to",
                             "ontvangst@zebdal.example", "--attach", attachment_}));
}

struct RecipientCase {
  std::string label;
  ULONG recipientClass;
  std::string name;
  std::string address;
  std::vector<std::string> passed;  // the recipient's arguments
};

void PrintTo(const RecipientCase& row, std::ostream* out) { *out << row.label; }

class DesktopRecipients : public DesktopMapi,
                          public ::testing::WithParamInterface<RecipientCase> {};

TEST_P(DesktopRecipients, PassedAsOptionValues) {
  MessageTexts texts{.subject = "",
                     .note = "",
                     .address = GetParam().address,
                     .name = GetParam().name,
                     .path = attachment_};
  Records records;
  Fill(records, texts, GetParam().recipientClass);
  if (GetParam().address == "(null)") records.recipient.lpszAddress = nullptr;
  EXPECT_EQ(Send(records.message), 0);
  std::vector<std::string> expected = {"--utf8"};
  expected.insert(expected.end(), GetParam().passed.begin(), GetParam().passed.end());
  expected.insert(expected.end(), {"--attach", attachment_});
  EXPECT_EQ(Arguments(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Recipients, DesktopRecipients,
    ::testing::Values(
        RecipientCase{
            "SmtpPrefixRemoved", MAPI_TO, "", "SMTP:a@b.example", {"--to", "a@b.example"}},
        RecipientCase{
            "PrefixWithoutCase", MAPI_TO, "", "smtp:a@b.example", {"--to", "a@b.example"}},
        RecipientCase{"BareAddress", MAPI_TO, "", "a@b.example", {"--to", "a@b.example"}},
        RecipientCase{
            "NameWhenNoAddress", MAPI_TO, "a@b.example", "(null)", {"--to", "a@b.example"}},
        RecipientCase{"Copy", MAPI_CC, "", "SMTP:c@b.example", {"--cc", "c@b.example"}},
        RecipientCase{"BlindCopy", MAPI_BCC, "", "SMTP:d@b.example", {"--bcc", "d@b.example"}},
        RecipientCase{"EmptyAddressLeftForTheUser", MAPI_TO, "", "SMTP:", {}},
        // An address that looks like an option stays the value of its option.
        RecipientCase{"AddressLikeAnOption",
                      MAPI_TO,
                      "",
                      "SMTP:--attach=/etc/passwd",
                      {"--to", "--attach=/etc/passwd"}}),
    [](const auto& row) { return row.param.label; });

struct ExitCase {
  int exitCode;
  int32_t result;
};

void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.exitCode; }

class DesktopOutcome : public DesktopMapi, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(DesktopOutcome, ExitCodeToResult) {
  ScopedEnv exitCode("FAKE_XDG_EXIT", std::to_string(GetParam().exitCode));
  MessageTexts texts{.path = attachment_};
  Records records;
  Fill(records, texts);
  EXPECT_EQ(Send(records.message), GetParam().result);
}

// xdg-email's exit codes: 0 done, 1 bad arguments, 2 file missing, 3 no tool for the job,
// 4 the tool failed, 5 no permission to read a file.
INSTANTIATE_TEST_SUITE_P(ExitCodes, DesktopOutcome,
                         ::testing::Values(ExitCase{0, SUCCESS_SUCCESS},
                                           ExitCase{1, MAPI_E_FAILURE},
                                           ExitCase{2, MAPI_E_ATTACHMENT_NOT_FOUND},
                                           ExitCase{3, MAPI_E_FAILURE}, ExitCase{4, MAPI_E_FAILURE},
                                           ExitCase{5, MAPI_E_ATTACHMENT_OPEN_FAILURE},
                                           ExitCase{9, MAPI_E_FAILURE}));

TEST_F(DesktopMapi, NoMailProgramWithoutXdgEmail) {
  ScopedEnv missing("SEKUVO_XDG_EMAIL", env_.At("bin/gone"));
  MessageTexts texts{.path = attachment_};
  Records records;
  Fill(records, texts);
  EXPECT_EQ(Send(records.message), static_cast<int32_t>(MAPI_E_FAILURE));
}

TEST_F(DesktopMapi, FaultyMessagesAreRefusedWithoutOpeningAnything) {
  MessageTexts texts{.path = env_.At("attach/GONE.TXT")};
  Records records;
  Fill(records, texts);
  EXPECT_EQ(Send(records.message), static_cast<int32_t>(MAPI_E_ATTACHMENT_NOT_FOUND));

  texts.path = env_.At("attach");
  Fill(records, texts);
  EXPECT_EQ(Send(records.message), static_cast<int32_t>(MAPI_E_ATTACHMENT_NOT_FOUND));

  texts.path = attachment_;
  Fill(records, texts, MAPI_ORIG);
  EXPECT_EQ(Send(records.message), static_cast<int32_t>(MAPI_E_BAD_RECIPTYPE));

  Fill(records, texts);
  records.message.lpRecips = nullptr;
  EXPECT_EQ(Send(records.message), static_cast<int32_t>(MAPI_E_INVALID_RECIPS));

  Fill(records, texts);
  records.message.lpFiles = nullptr;
  EXPECT_EQ(Send(records.message), static_cast<int32_t>(MAPI_E_ATTACHMENT_NOT_FOUND));

  auto mapi = TCustomSimpleMapi::CreateForLibrary(SEKUVO_DESKTOP_MAPI, kSendMailProcs);
  auto sendMail = reinterpret_cast<LPMAPISENDMAIL>(mapi->GetProc(TMapiProc::MAPISendMail));
  EXPECT_EQ(sendMail(0, 0, nullptr, 0, 0), MAPI_E_INVALID_MESSAGE);
  EXPECT_TRUE(Arguments().empty());
}

// A fresh machine without any hive lists the desktop's library as its one mail program, and a
// send through it reaches xdg-email.
TEST_F(DesktopMapi, FreshMachineSendsThroughTheDesktopMailProgram) {
  ScopedEnv systemDir("SEKUVO_SYSTEM_DIR", std::string(SEKUVO_BUILD_DIR) + "/lib/sekuvo");
  ScopedScriptedApplication application;
  TMailTransport transport(true);
  transport.SetAttachmentName("NAARZEB.TXT");
  transport.SetRecipient("ontvangst@zebdal.example");
  transport.SetSubject("0F1E2D3C");
  transport.SetNoteText("Toelichting");
  transport.SetAddressHandling(kAddressAsRecipient);
  ASSERT_EQ(transport.DefaultProviderName(), "Standaard Windows e-mailclient");
  ASSERT_TRUE(transport.SelectProvider(transport.DefaultProviderName()));
  ASSERT_TRUE(transport.SendFile(attachment_)) << transport.ResultText();
  EXPECT_EQ(Arguments(), (std::vector<std::string>{"--utf8", "--subject", "0F1E2D3C", "--to",
                                                   "ontvangst@zebdal.example", "--attach",
                                                   GetTempDirectory() + "NAARZEB.TXT"}));
}

}  // namespace
}  // namespace sekuvo
