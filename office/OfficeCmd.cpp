#include "office/OfficeCmd.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <tuple>

#include "office/Gcrypt.h"
#include "office/ImapBox.h"
#include "office/Json.h"
#include "office/KeyFile.h"
#include "office/Ledger.h"
#include "office/MailScan.h"
#include "office/OfficeFiles.h"
#include "office/OfficeKey.h"
#include "office/Opener.h"
#include "office/SecMsgRd.h"
#include "office/Workers.h"
#include "os/Ascii.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/Unicode.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr const char* kHelp =
    "usage: sekuvo-office keygen [--passphrase-file F] DIR\n"
    "       sekuvo-office open --key PEM [--passphrase-file F] [--out DIR] [--jobs N] [--json]\n"
    "                          [--mail] FILE|DIR|STORE...\n"
    "       sekuvo-office show [--json] [--mail] FILE|DIR|STORE...\n"
    "       sekuvo-office fetch --imap URL --key PEM [--passphrase-file F] [--out DIR]\n"
    "                           [--ledger DB] [--user U] [--password-file F] [--ca-file F]\n"
    "                           [--move-to FOLDER] [--json]\n"
    "       sekuvo-office ledger [--json] [--out DIR | --ledger DB]\n"
    "       sekuvo-office --version | --help\n"
    "\n"
    "keygen  makes the office's key pair in DIR: office-private.pem (encrypted with a\n"
    "        passphrase, asked on the terminal or read from F), office-key.xml and\n"
    "        office-key-resource.xml for the program; prints the key identifier.\n"
    "open    opens secured questionnaires into DIR (default: the current folder), each\n"
    "        under its own name or the next free name-N variant, never replacing a file.\n"
    "        Operands are secured files and folders of them; with --mail, Maildirs and mbox\n"
    "        files, whose messages are searched for secured questionnaires in every part.\n"
    "        One line per questionnaire as soon as it is done (--json: one JSON object).\n"
    "        --jobs N  questionnaires opened at once (default: the CPUs it may use).\n"
    "        --ledger DB  the ledger (default: DIR/sekuvo-office-ledger.sqlite): every\n"
    "        questionnaire is recorded there; a message number opened before is a\n"
    "        duplicate and is not written again, so a stopped run goes on where it was.\n"
    "fetch   opens the questionnaires of the messages on an IMAP server (imaps://host/INBOX,\n"
    "        or imap:// with STARTTLS; the certificate checked, against F with --ca-file)\n"
    "        not handled yet, as open --mail does; a message is marked handled (the keyword\n"
    "        SekuvoOpened and seen, or moved to FOLDER) only once its questionnaires are\n"
    "        written. The password is the first line of --password-file.\n"
    "show    lists the envelope of secured files without a key.\n"
    "ledger  lists what the ledger recorded (--json: JSON Lines).\n"
    "\n"
    "Exit status: 0 all opened (or nothing to open), 1 some refused or unreadable,\n"
    "2 a wrong command line, or the key or passphrase could not be used.\n";
// A wrong command line, or a key or passphrase that cannot be used.
constexpr int kExitUsage = 2;
constexpr const char* kTryHelp = "Try 'sekuvo-office --help'.\n";
// A passphrase shorter than this earns a warning.
constexpr size_t kShortPassphrase = 12;
constexpr const char* kPrivateKeyName = "office-private.pem";
constexpr const char* kKeyFileName = "office-key.xml";
constexpr const char* kResourceName = "office-key-resource.xml";
constexpr auto kPrivateMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto kPublicMode =
    kPrivateMode | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
class EUsage : public Exception {
  using Exception::Exception;
};
// The key or its passphrase cannot be used.
class EKeyUnusable : public Exception {
  using Exception::Exception;
};

// Options with a value, options without, and the operands, in the order given.
struct TArguments {
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
  std::vector<std::string> operands;
};

TArguments Parse(const std::vector<std::string>& arguments, size_t first,
                 const std::vector<std::string>& valueOptions,
                 const std::vector<std::string>& flagOptions) {
  TArguments parsed;
  bool optionsEnded = false;
  for (size_t i = first; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || !argument.starts_with("--")) {
      parsed.operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (std::find(flagOptions.begin(), flagOptions.end(), argument) != flagOptions.end()) {
      parsed.flags[argument] = true;
    } else if (std::find(valueOptions.begin(), valueOptions.end(), argument) !=
               valueOptions.end()) {
      if (i + 1 >= arguments.size()) throw EUsage(argument + " needs a value");
      parsed.values[argument] = arguments[++i];
    } else {
      throw EUsage("unknown option " + argument);
    }
  }
  return parsed;
}

std::optional<std::string> Value(const TArguments& arguments, const std::string& option) {
  const auto found = arguments.values.find(option);
  if (found == arguments.values.end()) return std::nullopt;
  return found->second;
}

// Control characters of a text from a file are shown as \xHH, so that a file cannot send
// commands to the terminal.
std::string Printable(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += os::UpperHexDigit(byte >> 4);
      shown += os::UpperHexDigit(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

// ---- keygen -----------------------------------------------------------------------------

TSecureBytes NewPassphrase(const std::optional<std::string>& file) {
  if (file) return ReadFirstLine(*file);
  TSecureBytes first = ReadTerminalPassphrase("Passphrase for the new private key: ");
  const TSecureBytes second = ReadTerminalPassphrase("The same passphrase again: ");
  if (first.size() != second.size() || !std::equal(first.begin(), first.end(), second.begin())) {
    throw EUsage("the two passphrases differ");
  }
  return first;
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

int Keygen(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed = Parse(arguments, 1, {"--passphrase-file"}, {});
  if (parsed.operands.size() != 1) throw EUsage("keygen takes one directory");
  const std::filesystem::path dir = parsed.operands[0];
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error))
    throw EUsage(dir.string() + " is not a directory");
  const std::filesystem::path privatePath = dir / kPrivateKeyName, keyFilePath = dir / kKeyFileName,
                              resourcePath = dir / kResourceName;
  for (const auto& path : {privatePath, keyFilePath, resourcePath}) {
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      throw EOfficeFiles(path.string() + " exists already; nothing was written");
    }
  }
  const TSecureBytes passphrase = NewPassphrase(Value(parsed, "--passphrase-file"));
  if (passphrase.empty()) throw EUsage("the passphrase is empty");
  if (os::Utf8ToUtf16(
          std::string_view(reinterpret_cast<const char*>(passphrase.data()), passphrase.size()))
          .value_or(std::u16string(kShortPassphrase, u' '))
          .size() < kShortPassphrase) {
    err << "sekuvo-office: warning: the passphrase is shorter than " << kShortPassphrase
        << " characters and easy to guess\n";
  }

  const TOfficeKey key = TOfficeKey::Generate();
  const std::string pem = EncryptedPrivateKeyPem(key, passphrase);
  const std::string resource = ResourceKeyXml(key), keyFile = KeyFileXml(key);
  // All three or none: a file made before a later one fails is taken away again.
  std::vector<std::filesystem::path> written;
  try {
    for (const auto& [path, data, mode] : {std::tuple{privatePath, &pem, kPrivateMode},
                                           std::tuple{keyFilePath, &keyFile, kPublicMode},
                                           std::tuple{resourcePath, &resource, kPublicMode}}) {
      if (!CreateFileWhole(path.string(), Bytes(*data))) {
        throw EOfficeFiles(path.string() + " exists already");
      }
      written.push_back(path);
      std::filesystem::permissions(path, mode);
    }
  } catch (...) {
    for (const auto& path : written) std::filesystem::remove(path, error);
    throw;
  }
  out << KeyId(key) << "\n";
  return 0;
}

// ---- open -------------------------------------------------------------------------------

std::vector<std::string> FilesOf(const std::vector<std::string>& operands) {
  std::vector<std::string> jobs;
  for (const std::string& operand : operands) {
    std::error_code error;
    if (!std::filesystem::is_directory(operand, error)) {
      jobs.push_back(operand);
      continue;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(operand, error)) {
      if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
        files.push_back(entry.path().string());
      }
    }
    if (error) throw EOfficeFiles(operand + ": " + error.message());
    std::sort(files.begin(), files.end());
    jobs.insert(jobs.end(), files.begin(), files.end());
  }
  return jobs;
}

TSecureBytes PassphraseFor(const std::optional<std::string>& file) {
  TSecureBytes passphrase =
      file ? ReadFirstLine(*file) : ReadTerminalPassphrase("Passphrase of the private key: ");
  if (passphrase.empty()) throw EKeyUnusable("the passphrase is empty");
  return passphrase;
}

TOfficeKey LoadKey(const std::string& path, const std::optional<std::string>& passphraseFile) {
  std::string pem;
  if (!os::ReadWholeFile(path, pem)) {
    throw EKeyUnusable("cannot read the key " + path + ": " +
                       os::SystemErrorText(os::GetLastError()));
  }
  try {
    TOfficeKey key = ReadPrivateKeyPem(pem, [&] { return PassphraseFor(passphraseFile); });
    std::fill(pem.begin(), pem.end(), '\0');
    return key;
  } catch (const EKeyUnusable&) {
    std::fill(pem.begin(), pem.end(), '\0');
    throw;
  } catch (const Exception& error) {
    std::fill(pem.begin(), pem.end(), '\0');
    throw EKeyUnusable(path + ": " + error.Message());
  }
}

// One line per questionnaire, written and flushed as soon as it is done, from any worker, and
// recorded in the ledger.
class TReport {
 public:
  TReport(std::ostream& out, bool json, TLedger& ledger)
      : out_(out), json_(json), ledger_(ledger) {}

  void Opening(const std::string& source, const TOpenResult& result) {
    const char* outcome = result.opened ? "opened" : result.duplicate ? "duplicate" : "refused";
    // A questionnaire the ledger could not take is written, but the run is not all well.
    std::string unrecorded;
    try {
      Record(source, result, outcome);
    } catch (const ELedger& error) {
      unrecorded = error.Message();
    }
    const std::lock_guard lock(mutex_);
    ++(!unrecorded.empty() || !(result.opened || result.duplicate) ? refused_
       : result.opened                                             ? opened_
                                                                   : duplicates_);
    if (json_) {
      out_ << "{\"source\": " << JsonString(source) << ", \"result\": \"" << outcome << "\"";
      if (!result.messageNumber.empty()) {
        out_ << ", \"message\": " << JsonString(result.messageNumber)
             << ", \"respondent\": " << JsonString(result.respondent)
             << ", \"survey\": " << JsonString(result.survey) << ", \"size\": " << result.plainSize;
      }
      out_ << ", \"securedSize\": " << result.securedSize << ", "
           << (result.opened ? "\"written\": " + JsonString(result.written)
                             : "\"problem\": " + JsonString(result.problem))
           << (unrecorded.empty() ? "" : ", \"unrecorded\": " + JsonString(unrecorded)) << "}"
           << std::endl;
      return;
    }
    std::string line = Printable(source) + ": ";
    if (!result.messageNumber.empty()) {
      line += "message " + Printable(result.messageNumber) + ", respondent \"" +
              Printable(result.respondent) + "\", survey \"" + Printable(result.survey) + "\", " +
              std::to_string(result.plainSize) + " bytes (secured " +
              std::to_string(result.securedSize) + "): ";
    }
    out_ << line
         << (result.opened ? "opened as " + Printable(result.written)
                           : std::string(outcome) + ": " + Printable(result.problem))
         << (unrecorded.empty() ? "" : " (not recorded: " + Printable(unrecorded) + ")")
         << std::endl;
  }

  // A mail message without a secured questionnaire: not a failure of the run.
  void NothingIn(const std::string& source) {
    const std::lock_guard lock(mutex_);
    if (json_) {
      out_ << "{\"source\": " << JsonString(source) << ", \"result\": \"none\"}" << std::endl;
    } else {
      out_ << Printable(source) << ": no secured questionnaire in this message" << std::endl;
    }
  }

  // A store or message file that cannot be read.
  void Unreadable(const std::string& what) {
    const std::lock_guard lock(mutex_);
    ++refused_;
    if (json_) {
      out_ << "{\"source\": " << JsonString(what) << ", \"result\": \"unreadable\"}" << std::endl;
    }
  }

  size_t Opened() const { return opened_; }
  size_t Duplicates() const { return duplicates_; }
  size_t Refused() const { return refused_; }

 private:
  void Record(const std::string& source, const TOpenResult& result, const char* outcome) {
    ledger_.Record({.messageNumber = result.messageNumber,
                    .respondent = result.respondent,
                    .survey = result.survey,
                    .plainSize = result.plainSize,
                    .securedSize = result.securedSize,
                    .source = source,
                    .written = result.written,
                    .time = {},
                    .result = outcome,
                    .problem = result.problem});
  }

  std::mutex mutex_;
  std::ostream& out_;
  const bool json_;
  TLedger& ledger_;
  size_t opened_ = 0, duplicates_ = 0, refused_ = 0;
};

unsigned JobsOption(const TArguments& parsed) {
  const std::optional<std::string> jobs = Value(parsed, "--jobs");
  if (!jobs) return 0;
  unsigned count = 0;
  const auto [end, error] = std::from_chars(jobs->data(), jobs->data() + jobs->size(), count);
  if (error != std::errc() || end != jobs->data() + jobs->size() || count == 0 || count > 1024) {
    throw EUsage("--jobs takes a number from 1 to 1024, not " + *jobs);
  }
  return count;
}

// The message files of every store, the unreadable ones reported.
std::vector<TMessageFile> MessageFilesOfStores(const std::vector<std::string>& stores,
                                               TReport& report, std::ostream& err) {
  std::vector<TMessageFile> files;
  for (const std::string& store : stores) {
    try {
      std::vector<TMessageFile> found = MessageFilesOf(store);
      files.insert(files.end(), found.begin(), found.end());
    } catch (const EMailScan& error) {
      err << "sekuvo-office: " << Printable(error.Message()) << "\n";
      report.Unreadable(store);
    }
  }
  return files;
}

// Opens every questionnaire of one message file; a message without one is said to be so.
void OpenMessageFile(const TMessageFile& file, const TOpener& opener, TReport& report,
                     std::ostream& err) {
  size_t found = 0;
  TMailVisitor visitor;
  visitor.part = [&](const std::string& source, const TMailVisitor::TFeed& feed) {
    const TOpenResult result = opener.OpenStream(feed);
    if (!result.framed) return;
    ++found;
    report.Opening(source, result);
  };
  visitor.messageEnd = [&](const std::string& source) {
    if (found == 0) report.NothingIn(source);
    found = 0;
  };
  try {
    ScanMessageFile(file, visitor);
  } catch (const EMailScan& error) {
    err << "sekuvo-office: " << Printable(error.Message()) << "\n";
    report.Unreadable(file.path);
  }
}

int Open(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed =
      Parse(arguments, 1, {"--key", "--passphrase-file", "--out", "--jobs", "--ledger"},
            {"--mail", "--json"});
  const std::optional<std::string> keyPath = Value(parsed, "--key");
  if (!keyPath) throw EUsage("open needs --key PEM");
  if (parsed.operands.empty()) throw EUsage("open needs at least one file");
  const std::string outDir = Value(parsed, "--out").value_or(".");
  if (!os::DirectoryExists(outDir)) {
    throw EUsage(outDir + " is not a folder: " +
                 (os::FileExists(outDir) ? "it is a file" : "it does not exist"));
  }
  const unsigned wantedJobs = JobsOption(parsed);
  const TOfficeKey key = LoadKey(*keyPath, Value(parsed, "--passphrase-file"));

  TLedger ledger(Value(parsed, "--ledger").value_or(LedgerPathIn(outDir)));
  const TOpener opener(key, outDir, &ledger);
  TReport report(out, parsed.flags.contains("--json"), ledger);
  const auto started = std::chrono::steady_clock::now();
  size_t jobCount = 0;
  unsigned workers = 0;
  if (parsed.flags.contains("--mail")) {
    const std::vector<TMessageFile> files = MessageFilesOfStores(parsed.operands, report, err);
    jobCount = files.size();
    workers = WorkerCount(files.size(), wantedJobs);
    RunJobs(files.size(), workers,
            [&](size_t i) { OpenMessageFile(files[i], opener, report, err); });
  } else {
    const std::vector<std::string> files = FilesOf(parsed.operands);
    jobCount = files.size();
    workers = WorkerCount(files.size(), wantedJobs);
    RunJobs(files.size(), workers,
            [&](size_t i) { report.Opening(files[i], opener.Open(files[i])); });
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  const size_t all = report.Opened() + report.Duplicates() + report.Refused();
  if (all == 0) err << "sekuvo-office: nothing to open\n";
  if (report.Duplicates() != 0) {
    err << "sekuvo-office: " << report.Duplicates() << " of " << all
        << " opened before, not written again\n";
  }
  if (report.Refused() != 0) {
    err << "sekuvo-office: " << report.Refused() << " of " << all << " refused\n";
  }
  if (!os::GetEnvironmentVariable("SEKUVO_OFFICE_TIMING").empty()) {
    err << "sekuvo-office: " << jobCount << " jobs, " << report.Opened() << " opened in "
        << took.count() << " s on " << workers << " threads\n";
  }
  return report.Refused() != 0 ? 1 : 0;
}

// ---- fetch ------------------------------------------------------------------------------

int Fetch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed = Parse(arguments, 1,
                                  {"--imap", "--key", "--passphrase-file", "--out", "--ledger",
                                   "--user", "--password-file", "--ca-file", "--move-to"},
                                  {"--json"});
  const std::optional<std::string> url = Value(parsed, "--imap");
  if (!url) throw EUsage("fetch needs --imap URL");
  const std::optional<std::string> keyPath = Value(parsed, "--key");
  if (!keyPath) throw EUsage("fetch needs --key PEM");
  if (!parsed.operands.empty()) throw EUsage("fetch takes no operands");
  const std::string outDir = Value(parsed, "--out").value_or(".");
  if (!os::DirectoryExists(outDir)) throw EUsage(outDir + " is not a folder");
  TImapSettings settings{.url = *url,
                         .user = Value(parsed, "--user").value_or(""),
                         .password = "",
                         .caFile = Value(parsed, "--ca-file").value_or("")};
  if (const std::optional<std::string> file = Value(parsed, "--password-file")) {
    const TSecureBytes password = ReadFirstLine(*file);
    settings.password.assign(reinterpret_cast<const char*>(password.data()), password.size());
  }
  const TOfficeKey key = LoadKey(*keyPath, Value(parsed, "--passphrase-file"));
  TLedger ledger(Value(parsed, "--ledger").value_or(LedgerPathIn(outDir)));
  const TOpener opener(key, outDir, &ledger);
  TReport report(out, parsed.flags.contains("--json"), ledger);
  std::string temporaryDir;
  if (!os::GetTempPath(temporaryDir)) throw EOfficeFiles("no private temporary folder");

  TImapBox box(std::move(settings));
  const std::string moveTo = Value(parsed, "--move-to").value_or("");
  for (const uint64_t uid : box.Unhandled()) {
    std::string path;
    if (!os::GetTempFileName(temporaryDir, "imap", path)) {
      throw EOfficeFiles("cannot make a temporary file in " + temporaryDir);
    }
    const size_t refusedBefore = report.Refused();
    try {
      box.Fetch(uid, path);
      OpenMessageFile({path, false, ShownUrl(*url) + ", message " + std::to_string(uid)}, opener,
                      report, err);
    } catch (...) {
      os::DeleteFile(path);
      throw;
    }
    os::DeleteFile(path);
    // Marked only once every questionnaire of the message is written (or was before).
    if (report.Refused() == refusedBefore) {
      box.MarkHandled(uid, moveTo);
    } else {
      box.MarkUnseen(uid);
    }
  }
  const size_t all = report.Opened() + report.Duplicates() + report.Refused();
  if (all == 0) err << "sekuvo-office: nothing to open\n";
  if (report.Refused() != 0) {
    err << "sekuvo-office: " << report.Refused() << " of " << all << " refused\n";
  }
  return report.Refused() != 0 ? 1 : 0;
}

// ---- show -------------------------------------------------------------------------------

// Keeps what a reader found; the ciphertext is only counted.
class TDescription final : public TSecuredMessageHandler {
 public:
  void Envelope(const TSecuredMessage& /*message*/) override {}
  void CipherText(const uint8_t* /*data*/, size_t /*size*/) override {}
  void End(const TSecuredMessage& message) override { message_ = message; }
  const TSecuredMessage& Message() const { return message_; }

 private:
  TSecuredMessage message_;
};

// A secured text read through, or nothing and the reason in `problem`; `framed` tells whether
// it had a boundary line at all.
std::optional<TSecuredMessage> Described(const TMailVisitor::TFeed& feed, std::string& problem,
                                         bool& framed) {
  TDescription description;
  TSecuredMessageReader reader(description);
  try {
    problem = feed([&](std::string_view piece) { reader.Feed(piece); });
    framed = reader.Framed();
    if (!problem.empty()) return std::nullopt;
    reader.Finish();
  } catch (const ESecuredMessage& error) {
    framed = reader.Framed();
    problem = error.Message();
    return std::nullopt;
  }
  return description.Message();
}

std::string ShownValue(const TSecuredMessage& message, const std::string& name) {
  return name == skv::kPubKeyId ? message.keyId : message.Text(name);
}

// The envelopes, as text or as one JSON array.
class TShowing {
 public:
  TShowing(std::ostream& out, std::ostream& err, bool json) : out_(out), err_(err), json_(json) {
    if (json_) out_ << "[";
  }

  void Item(const std::string& source, const std::optional<TSecuredMessage>& message,
            const std::string& problem) {
    failed_ = failed_ || !message;
    if (json_) return JsonItem(source, message, problem);
    if (!message) {
      err_ << "sekuvo-office: " << Printable(source) << ": " << Printable(problem) << "\n";
      return;
    }
    out_ << Printable(source) << "\n";
    for (const auto& [name, value] : message->fields) {
      out_ << "  " << name << ": " << Printable(ShownValue(*message, name)) << "\n";
    }
    out_ << "  SymKey: " << message->wrappedKey.size() << " bytes, wrapped\n"
         << "  SrcData: " << message->cipherTextBytes << " bytes, enciphered\n";
  }

  int End() {
    if (json_) out_ << (items_ == 0 ? "]\n" : "\n]\n");
    return failed_ ? 1 : 0;
  }

 private:
  void JsonItem(const std::string& source, const std::optional<TSecuredMessage>& message,
                const std::string& problem) {
    out_ << (items_++ == 0 ? "\n" : ",\n") << "  {\"file\": " << JsonString(source);
    if (!message) {
      out_ << ", \"error\": " << JsonString(problem) << "}";
      return;
    }
    out_ << ", \"fields\": {";
    for (size_t f = 0; f < message->fields.size(); ++f) {
      const std::string& name = message->fields[f].first;
      out_ << (f == 0 ? "" : ", ") << JsonString(name) << ": "
           << JsonString(ShownValue(*message, name));
    }
    out_ << "}, \"wrappedKeyBytes\": " << message->wrappedKey.size()
         << ", \"cipherTextBytes\": " << message->cipherTextBytes << "}";
  }

  std::ostream& out_;
  std::ostream& err_;
  const bool json_;
  size_t items_ = 0;
  bool failed_ = false;
};

int Show(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed = Parse(arguments, 1, {}, {"--json", "--mail"});
  if (parsed.operands.empty()) throw EUsage("show needs at least one file");
  TShowing showing(out, err, parsed.flags.contains("--json"));
  std::string problem;
  bool framed = false;
  if (!parsed.flags.contains("--mail")) {
    for (const std::string& path : FilesOf(parsed.operands)) {
      const auto message =
          Described([&](const TMailVisitor::TTake& take) { return ReadInPieces(path, take); },
                    problem, framed);
      showing.Item(path, message, problem);
    }
    return showing.End();
  }
  TMailVisitor visitor;
  visitor.part = [&](const std::string& source, const TMailVisitor::TFeed& feed) {
    const auto message = Described(feed, problem, framed);
    if (framed) showing.Item(source, message, problem);
  };
  visitor.messageEnd = [](const std::string& /*source*/) {};
  for (const std::string& store : parsed.operands) {
    try {
      for (const TMessageFile& file : MessageFilesOf(store)) ScanMessageFile(file, visitor);
    } catch (const EMailScan& error) {
      showing.Item(store, std::nullopt, error.Message());
    }
  }
  return showing.End();
}

// ---- ledger -----------------------------------------------------------------------------

int Ledger(const std::vector<std::string>& arguments, std::ostream& out) {
  const TArguments parsed = Parse(arguments, 1, {"--out", "--ledger"}, {"--json"});
  if (!parsed.operands.empty()) throw EUsage("ledger takes no operands");
  const std::string path =
      Value(parsed, "--ledger").value_or(LedgerPathIn(Value(parsed, "--out").value_or(".")));
  if (!os::FileExists(path)) throw EUsage("there is no ledger " + path);
  TLedger ledger(path);
  const bool json = parsed.flags.contains("--json");
  for (const TLedgerEntry& entry : ledger.Entries()) {
    if (json) {
      out << "{\"time\": " << JsonString(entry.time) << ", \"result\": " << JsonString(entry.result)
          << ", \"message\": " << JsonString(entry.messageNumber)
          << ", \"respondent\": " << JsonString(entry.respondent)
          << ", \"survey\": " << JsonString(entry.survey) << ", \"size\": " << entry.plainSize
          << ", \"securedSize\": " << entry.securedSize
          << ", \"source\": " << JsonString(entry.source)
          << ", \"written\": " << JsonString(entry.written)
          << ", \"problem\": " << JsonString(entry.problem) << "}\n";
      continue;
    }
    out << entry.time << " " << entry.result << " "
        << (entry.messageNumber.empty() ? "-" : Printable(entry.messageNumber)) << " "
        << Printable(entry.source) << " -> "
        << (entry.written.empty() ? Printable(entry.problem) : Printable(entry.written)) << "\n";
  }
  return 0;
}

}  // namespace

int RunOfficeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  try {
    // Before anything else, so that the library is set up this tool's way.
    InitGcrypt();
    const std::string command = arguments.empty() ? "" : arguments[0];
    if (command == "keygen") return Keygen(arguments, out, err);
    if (command == "open") return Open(arguments, out, err);
    if (command == "show") return Show(arguments, out, err);
    if (command == "ledger") return Ledger(arguments, out);
    if (command == "fetch") return Fetch(arguments, out, err);
    if (command == "--help" || command == "-h") {
      out << kHelp;
      return 0;
    }
    if (command == "--version") {
      out << "sekuvo-office " << SEKUVO_OFFICE_VERSION << "\n";
      return 0;
    }
    throw EUsage(command.empty() ? "no command given" : "unknown command " + command);
  } catch (const EUsage& error) {
    err << "sekuvo-office: " << error.Message() << "\n" << kTryHelp;
    return kExitUsage;
  } catch (const EKeyUnusable& error) {
    err << "sekuvo-office: " << error.Message() << "\n";
    return kExitUsage;
  } catch (const Exception& error) {
    err << "sekuvo-office: " << error.Message() << "\n";
  } catch (const std::exception& error) {
    err << "sekuvo-office: " << error.what() << "\n";
  }
  return 1;
}

}  // namespace sekuvo::office
