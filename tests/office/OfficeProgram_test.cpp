// sekuvo-office run as the office runs it: a key made by keygen serves the real program, and
// open gives back what the program secured, from a saved file, a mail program's attachment, a
// folder and the mail stores; show lists the envelope.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "office/Json.h"
#include "pubkey/RSAPerst.h"
#include "tests/app/support/ProgramRun.h"
#include "tests/office/support/Dovecot.h"
#include "tests/office/support/OfficeTesting.h"
#include "tests/support/MemoryStreams.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

const std::string kQuestionnaire =
    "<?xml version=\"1.0\"?>\r\n<opgave periode=\"2026-11\"><omzet>12345</omzet></opgave>\r\n";
const std::string kPassphrase = "Zebdal ontvangst 2026";

class OfficeProgram : public ::testing::Test {
 protected:
  OfficeProgram() {
    home_.ChooseFileMode();
    home_.Dir().MakeDirs("keys");
    home_.Dir().MakeDirs("opened");
    home_.WriteFile("pass.txt", kPassphrase + "\n");
  }

  ProgramResult Office(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.program = std::string(SEKUVO_BUILD_DIR) + "/bin/sekuvo-office";
    return home_.Run(arguments, options);
  }

  ProgramResult Keygen() {
    return Office({"keygen", "--passphrase-file", home_.At("pass.txt"), home_.At("keys")});
  }

  // Secures `questionnaire` with the real program in a quiet file-mode run; returns the saved
  // file's path.
  std::string SecureWithProgram(const std::string& name,
                                const std::vector<std::string>& extra = {}) {
    const std::string questionnaire = home_.WriteFile("data/" + name, kQuestionnaire);
    std::vector<std::string> arguments = {"/QuietStartup", "/UnattendedExec",
                                          "/XportFileToSend:" + home_.At("out/" + name + ".txt")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(questionnaire);
    home_.Dir().MakeDirs("out");
    const ProgramResult result = home_.Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    return home_.At("out/" + name + ".txt");
  }

  ProgramResult OpenWithDemoKey(std::vector<std::string> files, bool mail = false) {
    std::vector<std::string> arguments = {
        "open", "--key", std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem",
        "--out", home_.At("opened")};
    if (mail) arguments.push_back("--mail");
    arguments.insert(arguments.end(), files.begin(), files.end());
    return Office(arguments);
  }

  ProgramHome home_;
};

std::string KeyIdOfXml(const std::string& xml) {
  const auto stream = StreamOf(xml);
  TRSAPublicKey key;
  key.LoadFromStream(*stream);
  return key.Sha1Id();
}

// The layout of a resource key with its modulus digits taken out.
std::string Skeleton(const std::string& xml) {
  return std::regex_replace(xml, std::regex("[0-9A-F]{128}\n"), "M\n");
}

TEST_F(OfficeProgram, KeyMadeByKeygenServesTheProgramAndOpensWhatItSecured) {
  const ProgramResult made = Keygen();
  ASSERT_EQ(made.exitCode, 0) << made.standardError;
  EXPECT_EQ(made.standardError, "");
  EXPECT_THAT(made.standardOutput, MatchesRegex("[0-9A-F]{40}\n"));
  const std::string keyId = made.standardOutput.substr(0, 40);

  // The private key is the owner's alone; the resource form is the 765 bytes the build embeds,
  // laid out as the demonstration key, and the program's own key reader (the one the embedded
  // resource goes through) takes both public forms as this key.
  EXPECT_EQ(std::filesystem::status(home_.At("keys/office-private.pem")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string resource = home_.ReadFile("keys/office-key-resource.xml");
  EXPECT_EQ(resource.size(), 765u);
  EXPECT_EQ(Skeleton(resource), Skeleton(ReadFileContents(std::string(SEKUVO_FIXTURES_DIR) +
                                                          "/../../resources/office-demo-key.xml")));
  EXPECT_EQ(KeyIdOfXml(resource), keyId);
  // The build's own resource compiler takes it as resource PUBKEY 101, all 765 bytes.
  home_.Dir().MakeDirs("resources");
  RunOptions resgen;
  resgen.program = std::string(SEKUVO_BUILD_DIR) + "/tools/sekuvo_resgen";
  const ProgramResult compiled =
      home_.Run({"--output-dir", home_.At("resources"), "--resource", "PUBKEY", "101",
                 home_.At("keys/office-key-resource.xml")},
                resgen);
  EXPECT_EQ(compiled.exitCode, 0) << compiled.standardError;
  const std::string source = home_.ReadFile("resources/EmbeddedResources.cpp");
  EXPECT_THAT(source, HasSubstr("{std::string_view(\"PUBKEY\", 6), 101,"));
  EXPECT_THAT(source, HasSubstr("\", 765)}"));
  const std::string keyFile = home_.ReadFile("keys/office-key.xml");
  EXPECT_EQ(KeyIdOfXml(keyFile), keyId);
  EXPECT_THAT(keyFile, HasSubstr("<PubKeyId>" + keyId + "</PubKeyId>"));

  const std::string secured =
      SecureWithProgram("opgave.xml", {"/KeyFile:" + home_.At("keys/office-key.xml"),
                                       "/IdRespondent:R&D 42", "/TargetProcess:ENQ"});
  const ProgramResult opened =
      Office({"open", "--key", home_.At("keys/office-private.pem"), "--passphrase-file",
              home_.At("pass.txt"), "--out", home_.At("opened"), secured});
  EXPECT_EQ(opened.exitCode, 0) << opened.standardError;
  EXPECT_THAT(opened.standardOutput,
              MatchesRegex(".*opgave.xml.txt: message [0-9A-F-]{36}, respondent \"R&D 42\", "
                           "survey \"ENQ\", " +
                           std::to_string(kQuestionnaire.size()) +
                           " bytes \\(secured [0-9]+\\): opened as .*/opened/opgave.xml\n"));
  EXPECT_EQ(home_.ReadFile("opened/opgave.xml"), kQuestionnaire);

  // OpenSSL, with the key file as keygen wrote it, opens the same file independently.
  std::FILE* pem = std::fopen(home_.At("keys/office-private.pem").c_str(), "rb");
  ASSERT_NE(pem, nullptr);
  sekuvo::test::TPkeyPtr key(
      PEM_read_PrivateKey(pem, nullptr, nullptr, const_cast<char*>(kPassphrase.c_str())));
  std::fclose(pem);
  ASSERT_TRUE(key);
  sekuvo::test::OpenSecuredText(ReadFileContents(secured), key.get(), kQuestionnaire);
}

TEST_F(OfficeProgram, KeygenNeverReplacesAKeyAndNeedsAPassphrase) {
  ASSERT_EQ(Keygen().exitCode, 0);
  const std::string before = home_.ReadFile("keys/office-private.pem");

  const ProgramResult again = Keygen();
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.standardError, HasSubstr("office-private.pem exists already"));
  EXPECT_EQ(home_.ReadFile("keys/office-private.pem"), before);

  home_.Dir().MakeDirs("empty");
  home_.WriteFile("nothing.txt", "\n");
  const ProgramResult empty =
      Office({"keygen", "--passphrase-file", home_.At("nothing.txt"), home_.At("empty")});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_THAT(empty.standardError, HasSubstr("the passphrase is empty"));
  EXPECT_TRUE(home_.List("empty").empty());

  home_.WriteFile("short.txt", "kort\n");
  const ProgramResult weak =
      Office({"keygen", "--passphrase-file", home_.At("short.txt"), home_.At("empty")});
  EXPECT_EQ(weak.exitCode, 0) << weak.standardError;
  EXPECT_THAT(weak.standardError, HasSubstr("warning: the passphrase is shorter than 12"));
}

TEST_F(OfficeProgram, OpensTheAttachmentTheMailProgramWasGiven) {
  home_.WriteUserHive("");
  home_.WriteMachineHive(
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\"DLLPath\"=\"" +
      std::string(SEKUVO_RECORDING_MAPI) + "\"\r\n\r\n");
  home_.SetEnvironment("SEKUVO_MAPI_RECORD", home_.At("record.txt"));
  const std::string questionnaire = home_.WriteFile("data/opgave.xml", kQuestionnaire);
  const ProgramResult sent = home_.Run({"/QuietStartup", "/UnattendedExec", questionnaire});
  ASSERT_EQ(sent.exitCode, 0) << sent.standardError;
  const auto records = ParseMapiRecords(home_.ReadFile("record.txt"));
  ASSERT_EQ(records.size(), 1u);

  const ProgramResult opened = OpenWithDemoKey({records[0].at("file0.pathName")});
  EXPECT_EQ(opened.exitCode, 0) << opened.standardError;
  EXPECT_EQ(home_.ReadFile("opened/opgave.xml"), kQuestionnaire);
}

TEST_F(OfficeProgram, OpensEverySecuredFileOfAFolderAndReportsTheOthers) {
  home_.WriteFile("inbox/a.txt", SecureWithConverter("eerste", {.description = "/x/een.xml"}));
  home_.WriteFile("inbox/b.txt", SecureWithConverter("tweede", {.description = "/x/twee.xml"}));
  home_.WriteFile("inbox/notes.txt", "not a secured file\n");

  const ProgramResult opened = OpenWithDemoKey({home_.At("inbox")});

  EXPECT_EQ(opened.exitCode, 1);
  EXPECT_THAT(opened.standardOutput, HasSubstr("/inbox/a.txt: message "));
  EXPECT_THAT(opened.standardOutput,
              HasSubstr("/inbox/notes.txt: refused: boundary lines: no boundary line\n"));
  EXPECT_THAT(opened.standardError, HasSubstr("1 of 3 refused"));
  EXPECT_EQ(home_.ReadFile("opened/een.xml"), "eerste");
  EXPECT_EQ(home_.ReadFile("opened/twee.xml"), "tweede");
}

// A mail with the secured file attached as a mail program sends it.
std::string MailWith(const std::string& secured, const std::string& lineEnd,
                     const std::string& name = "NAARZEB.TXT") {
  std::string base64(4 * ((secured.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                  reinterpret_cast<const unsigned char*>(secured.data()),
                  static_cast<int>(secured.size()));
  std::string mail =
      "From: respondent@example.org\nTo: ontvangst@zebdal.example\n"
      "Subject: vragenlijst\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"grens\"\n\n--grens\n"
      "Content-Type: text/plain; charset=utf-8\n\nZie de bijlage.\n--grens\n"
      "Content-Type: text/plain; name=\"" +
      name +
      "\"\n"
      "Content-Disposition: attachment; filename=\"" +
      name +
      "\"\n"
      "Content-Transfer-Encoding: base64\n\n";
  for (size_t at = 0; at < base64.size(); at += 76) mail += base64.substr(at, 76) + "\n";
  mail += "--grens--\n";
  return std::regex_replace(mail, std::regex("\n"), lineEnd);
}

TEST_F(OfficeProgram, FindsTheSecuredAttachmentsOfAMaildirAndAnMbox) {
  const std::string plain = "From: a line that an mbox would quote\r\n";
  home_.WriteFile("Maildir/new/1.host",
                  MailWith(SecureWithConverter(plain, {.description = "/n.xml"}), "\r\n"));
  home_.WriteFile("Maildir/cur/2.host:2,S",
                  MailWith(SecureWithConverter(plain, {.description = "/c.xml"}), "\n"));
  home_.Dir().MakeDirs("Maildir/tmp");
  home_.WriteFile("mbox",
                  "From respondent@example.org Mon Dec 21 10:00:00 2026\n" +
                      MailWith(SecureWithConverter(plain, {.description = "/m.xml"}), "\n") +
                      "\nFrom other@example.org Mon Dec 21 10:01:00 2026\n"
                      "Subject: no attachment\n\nhello\n");

  const ProgramResult opened = OpenWithDemoKey({home_.At("Maildir"), home_.At("mbox")}, true);

  EXPECT_EQ(opened.exitCode, 0) << opened.standardOutput << opened.standardError;
  for (const char* name : {"n.xml", "c.xml", "m.xml"}) {
    EXPECT_EQ(home_.ReadFile(std::string("opened/") + name), plain) << name;
  }
  EXPECT_THAT(opened.standardOutput, HasSubstr("/mbox, message 1: message "));
}

// The lines of `text` sorted, with `dir` written as OUT and the ledger's times left out: what
// two runs of the same input into different folders must have alike.
std::vector<std::string> SortedLines(const std::string& text, const std::string& dir) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = std::regex_replace(line, std::regex("\"time\": \"[^\"]*\""), "\"time\"");
    for (size_t at = line.find(dir); at != std::string::npos; at = line.find(dir, at)) {
      line.replace(at, dir.size(), "OUT");
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(OfficeProgram, OpensTheMessagesOfOneMboxOnEveryJobAsOneJobDoes) {
  // Messages with a questionnaire, damaged ones, ones without, both line ends, and lines that
  // only look like the line that begins a message.
  std::string mbox = "text before the first message belongs to none\n";
  constexpr int kMessages = 30;
  for (int i = 1; i <= kMessages; ++i) {
    const std::string lineEnd = i % 4 == 0 ? "\r\n" : "\n";
    mbox +=
        "From respondent-" + std::to_string(i) + "@example.org Mon Dec 21 10:00:00 2026" + lineEnd;
    if (i % 6 == 0) {
      mbox += "From: a@example.org" + lineEnd + "Subject: hallo" + lineEnd + lineEnd +
              ">From the quoted line" + lineEnd + "From" + lineEnd + " From" + lineEnd;
      continue;
    }
    std::string secured = SecureWithConverter("vragenlijst " + std::to_string(i),
                                              {.description = "/q-" + std::to_string(i) + ".xml"});
    if (i % 7 == 0) secured[secured.size() / 2] ^= 1;
    mbox += MailWith(secured, lineEnd) + lineEnd;
  }
  home_.WriteFile("mbox", mbox);

  struct Run {
    std::string out;
    ProgramResult opened, listed;
  };
  std::vector<Run> runs;
  for (const char* jobs : {"1", "4"}) {
    Run& run = runs.emplace_back();
    run.out = home_.At(std::string("opened-") + jobs);
    home_.Dir().MakeDirs(std::string("opened-") + jobs);
    // The run says how many jobs it made: one for every message.
    RunOptions options;
    options.program = std::string(SEKUVO_BUILD_DIR) + "/bin/sekuvo-office";
    options.wrapper = {"env", "SEKUVO_OFFICE_TIMING=1"};
    run.opened = home_.Run(
        {"open", "--key", std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem",
         "--out", run.out, "--jobs", jobs, "--json", "--mail", home_.At("mbox")},
        options);
    EXPECT_THAT(run.opened.standardError, HasSubstr("30 jobs, 21 opened in ")) << jobs;
    EXPECT_THAT(run.opened.standardError, HasSubstr(std::string(" on ") + jobs + " threads"));
    run.listed = Office({"ledger", "--json", "--out", run.out});
    EXPECT_EQ(run.opened.exitCode, 1) << jobs << run.opened.standardError;
    EXPECT_EQ(run.listed.exitCode, 0) << jobs << run.listed.standardError;
  }

  const std::vector<std::string> lines = SortedLines(runs[0].opened.standardOutput, runs[0].out);
  ASSERT_EQ(lines.size(), kMessages);
  for (int i = 1; i <= kMessages; ++i) {
    const std::string source = home_.At("mbox") + ", message " + std::to_string(i);
    const char* result = i % 6 == 0 ? "none" : i % 7 == 0 ? "refused" : "opened";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.starts_with("{\"source\": " + office::JsonString(source) +
                                                      ", \"result\": \"" + result + "\"");
                            }),
              1)
        << source << " " << result;
  }
  EXPECT_EQ(SortedLines(runs[1].opened.standardOutput, runs[1].out), lines);
  EXPECT_EQ(SortedLines(runs[1].listed.standardOutput, runs[1].out),
            SortedLines(runs[0].listed.standardOutput, runs[0].out));
  EXPECT_EQ(home_.List("opened-4"), home_.List("opened-1"));
  for (int i = 1; i <= kMessages; ++i) {
    if (i % 6 == 0 || i % 7 == 0) continue;
    const std::string name = "/q-" + std::to_string(i) + ".xml";
    EXPECT_EQ(home_.ReadFile("opened-4" + name), "vragenlijst " + std::to_string(i)) << name;
    EXPECT_EQ(home_.ReadFile("opened-1" + name), "vragenlijst " + std::to_string(i)) << name;
  }
}

TEST_F(OfficeProgram, FindsEveryQuestionnaireByItsFrameAndNamesTheMessagesWithout) {
  home_.WriteFile("Maildir/new/1.any-name",
                  MailWith(SecureWithConverter("eigen naam", {.description = "/a.xml"}), "\n",
                           "opgave oktober.txt"));
  // The respondent's mail forwarded as an attachment.
  home_.WriteFile(
      "Maildir/new/2.forwarded",
      "From: collega@example.org\nSubject: Fwd: vragenlijst\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"buiten\"\n\n--buiten\n"
      "Content-Type: text/plain\n\nZie onder.\n--buiten\n"
      "Content-Type: message/rfc822\n\n" +
          MailWith(SecureWithConverter("doorgestuurd", {.description = "/f.xml"}), "\n") +
          "\n--buiten--\n");
  home_.WriteFile("Maildir/cur/3.none:2,S", "From: a@example.org\nSubject: hallo\n\nhallo\n");
  home_.Dir().MakeDirs("Maildir/tmp");

  const ProgramResult opened = OpenWithDemoKey({"--json", home_.At("Maildir")}, true);

  EXPECT_EQ(opened.exitCode, 0) << opened.standardOutput << opened.standardError;
  EXPECT_EQ(home_.ReadFile("opened/a.xml"), "eigen naam");
  EXPECT_EQ(home_.ReadFile("opened/f.xml"), "doorgestuurd");
  EXPECT_THAT(opened.standardOutput,
              HasSubstr("{\"source\": " + office::JsonString(home_.At("Maildir/cur/3.none:2,S")) +
                        ", \"result\": \"none\"}\n"));
  EXPECT_THAT(opened.standardOutput,
              HasSubstr("/Maildir/new/2.forwarded\", \"result\": \"opened\""));
  EXPECT_EQ(std::count(opened.standardOutput.begin(), opened.standardOutput.end(), '\n'), 3);

  home_.Dir().MakeDirs("Empty/cur");
  home_.Dir().MakeDirs("Empty/new");
  const ProgramResult empty = OpenWithDemoKey({home_.At("Empty")}, true);
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_THAT(empty.standardError, HasSubstr("nothing to open"));
}

TEST_F(OfficeProgram, KeepsALedgerSoThatNoMessageIsOpenedTwice) {
  const std::string secured = SecureWithConverter("eenmaal", {.description = "/e.xml"});
  home_.WriteFile("inbox/a.txt", secured);
  home_.WriteFile("inbox/b-copy.txt", secured);
  home_.WriteFile("inbox/c.txt", SecureWithConverter("anders", {.description = "/e.xml"}));

  const ProgramResult first = OpenWithDemoKey({home_.At("inbox")});
  EXPECT_EQ(first.exitCode, 0) << first.standardError;
  EXPECT_THAT(first.standardError, HasSubstr("1 of 3 opened before, not written again"));
  // A rerun, as after an interruption: nothing is written again.
  const ProgramResult again = OpenWithDemoKey({home_.At("inbox")});
  EXPECT_EQ(again.exitCode, 0) << again.standardError;
  EXPECT_THAT(again.standardError, HasSubstr("3 of 3 opened before"));
  EXPECT_EQ(home_.List("opened"),
            (std::vector<std::string>{"e-2.xml", "e.xml", "sekuvo-office-ledger.sqlite"}));

  const ProgramResult listed = Office({"ledger", "--json", "--out", home_.At("opened")});
  // A ledger of its own, elsewhere: everything is new to it.
  const ProgramResult elsewhere =
      OpenWithDemoKey({"--ledger", home_.At("other.sqlite"), home_.At("inbox/c.txt")});
  EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.standardError;
  EXPECT_THAT(elsewhere.standardOutput, HasSubstr("opened as "));
  EXPECT_EQ(listed.exitCode, 0) << listed.standardError;
  EXPECT_EQ(std::count(listed.standardOutput.begin(), listed.standardOutput.end(), '\n'), 6);
  EXPECT_EQ(std::count_if(listed.standardOutput.begin(), listed.standardOutput.end(),
                          [](char c) { return c == '{'; }),
            6);
  EXPECT_THAT(listed.standardOutput, HasSubstr("\"result\": \"opened\""));
  EXPECT_THAT(listed.standardOutput, HasSubstr("\"result\": \"duplicate\""));
  EXPECT_THAT(listed.standardOutput, HasSubstr("/inbox/c.txt\", \"written\": "));
}

TEST_F(OfficeProgram, FetchesFromTheMailServerAndMarksOnlyWhatIsWritten) {
  const Dovecot server;
  if (!server.Started()) GTEST_SKIP() << "Dovecot (dovecot-imapd) and openssl are needed";
  const std::string secured = SecureWithConverter("via imap", {.description = "/i.xml"});
  server.Deliver("1.good", MailWith(secured, "\r\n"));
  server.Deliver("2.damaged", MailWith(secured.substr(0, secured.size() / 2), "\r\n"));
  server.Deliver("3.none", "From: a@example.org\r\nSubject: hallo\r\n\r\nhallo\r\n");
  server.MakeFolder("Verwerkt");
  const auto fetch = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {
        "fetch",
        "--imap",
        server.Url(),
        "--user",
        Dovecot::kUser,
        "--password-file",
        server.PasswordFile(),
        "--ca-file",
        server.CertificateFile(),
        "--key",
        std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem",
        "--out",
        home_.At("opened")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Office(arguments);
  };

  const ProgramResult first = fetch({});
  EXPECT_EQ(first.exitCode, 1) << first.standardOutput << first.standardError;
  EXPECT_EQ(home_.ReadFile("opened/i.xml"), "via imap");
  EXPECT_THAT(first.standardOutput, HasSubstr("/INBOX, message 2: refused: "));
  EXPECT_THAT(first.standardOutput,
              HasSubstr("/INBOX, message 3: no secured questionnaire in this message"));
  // Handled: seen with the keyword; the refused one is left unseen for another run.
  std::vector<std::string> flags;
  for (const auto& entry : std::filesystem::directory_iterator(server.Maildir() + "/cur")) {
    flags.push_back(entry.path().filename().string());
  }
  std::sort(flags.begin(), flags.end());
  EXPECT_EQ(flags, (std::vector<std::string>{"1.good:2,Sa", "2.damaged:2,", "3.none:2,Sa"}));

  // Only what was not handled comes again; a new message is moved once it is written.
  server.Deliver("4.new",
                 MailWith(SecureWithConverter("nieuw", {.description = "/n.xml"}), "\r\n"));
  const ProgramResult second = fetch({"--move-to", "Verwerkt"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_THAT(second.standardOutput, ::testing::Not(HasSubstr("message 1:")));
  EXPECT_THAT(second.standardOutput, HasSubstr("message 4: message "));
  EXPECT_EQ(home_.ReadFile("opened/n.xml"), "nieuw");
  EXPECT_EQ(home_.List("opened").size(), 3u);  // i.xml, n.xml and the ledger
  EXPECT_FALSE(std::filesystem::is_empty(server.Maildir() + "/.Verwerkt/cur"));
}

TEST_F(OfficeProgram, ShowsTheEnvelopeAsTextAndJsonWithoutAKey) {
  const std::string secured =
      home_.WriteFile("s.txt", SecureWithConverter("x", {.idRespondent = "say \"hi\"\\\t\x1B[2J"}));
  home_.WriteFile("bad.txt", "nothing here\n");

  const ProgramResult text = Office({"show", secured});
  EXPECT_EQ(text.exitCode, 0) << text.standardError;
  EXPECT_THAT(text.standardOutput, HasSubstr("\n  IdRespondent: say \"hi\"\\\\x09\\x1B[2J\n"));
  EXPECT_THAT(text.standardOutput,
              HasSubstr("\n  PubKeyId: " + office::KeyId(DemoOfficeKey()) + "\n"));
  EXPECT_THAT(text.standardOutput, HasSubstr("\n  SymKey: 256 bytes, wrapped\n"));

  const ProgramResult json = Office({"show", "--json", secured, home_.At("bad.txt")});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_THAT(json.standardOutput,
              HasSubstr("\"IdRespondent\": \"say \\\"hi\\\"\\\\\\t\\u001B[2J\""));
  EXPECT_THAT(json.standardOutput,
              HasSubstr("\"error\": \"boundary lines: no boundary line\"}\n]\n"));
  EXPECT_THAT(json.standardOutput, HasSubstr("\"cipherTextBytes\": 16}"));
}

TEST_F(OfficeProgram, SaysWhatIsWrongAndExitsTwoForTheCommandLineTheKeyOrThePassphrase) {
  const std::string key = std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem";
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } kCases[] = {
      {{}, "no command given"},
      {{"unpack"}, "unknown command unpack"},
      {{"open", "x"}, "open needs --key PEM"},
      {{"show", "--xml", "x"}, "unknown option --xml"},
      {{"keygen"}, "keygen takes one directory"},
      {{"open", "--key", key, "--jobs", "0", "x"}, "--jobs takes a number from 1 to 1024"},
      {{"open", "--key", key, "--out", home_.At("nowhere"), "x"}, "it does not exist"},
      {{"open", "--key", home_.At("missing.pem"), "x"}, "No such file or directory"},
  };
  for (const auto& [arguments, message] : kCases) {
    const ProgramResult result = Office(arguments);
    EXPECT_EQ(result.exitCode, 2) << message;
    EXPECT_THAT(result.standardError, HasSubstr(message));
    EXPECT_THAT(result.standardError, ::testing::Not(HasSubstr("usage:")));
  }
}

TEST_F(OfficeProgram, TellsItsVersionAndEveryCommandAndOption) {
  const ProgramResult version = Office({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.standardOutput, MatchesRegex("sekuvo-office [0-9.]+\n"));
  const ProgramResult help = Office({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"keygen", "open", "show", "--passphrase-file", "--out", "--jobs",
                           "--json", "--mail", "--version", "Exit status"}) {
    EXPECT_THAT(help.standardOutput, HasSubstr(word));
  }
}

}  // namespace
}  // namespace sekuvo::test
