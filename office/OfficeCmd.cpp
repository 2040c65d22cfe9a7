#include "office/OfficeCmd.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>

#include "formats/Ascii.h"
#include "office/Gcrypt.h"
#include "office/Json.h"
#include "office/KeyFile.h"
#include "office/MailScan.h"
#include "office/OfficeKey.h"
#include "office/OfficeSys.h"
#include "office/Opener.h"
#include "office/SecMsgRd.h"
#include "office/Workers.h"
#include "os/Files.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr const char* kUsage =
    "usage: sekuvo-office keygen [--passphrase-file F] DIR\n"
    "       sekuvo-office open --key PEM [--passphrase-file F] [--out DIR] [--mail] FILE...\n"
    "       sekuvo-office show [--json] FILE...\n";
constexpr const char* kPrivateKeyName = "office-private.pem";
constexpr const char* kKeyFileName = "office-key.xml";
constexpr const char* kResourceName = "office-key-resource.xml";
constexpr unsigned kPrivateMode = 0600;
constexpr unsigned kPublicMode = 0644;
// Opening a secured file holds about six times its size in memory (the file, both decoded
// layers, the ciphertext, the questionnaire); the files opened at once stay within this.
constexpr uint64_t kMemoryPerSecuredByte = 6;
constexpr uint64_t kOpenMemoryLimit = uint64_t{2} << 30;

class EUsage : public Exception {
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

int Keygen(const std::vector<std::string>& arguments, std::ostream& out) {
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
      throw EOfficeSys(path.string() + " exists already; nothing was written");
    }
  }
  const TSecureBytes passphrase = NewPassphrase(Value(parsed, "--passphrase-file"));
  if (passphrase.empty()) throw EUsage("the passphrase is empty");

  const TOfficeKey key = TOfficeKey::Generate();
  const std::string pem = EncryptedPrivateKeyPem(key, passphrase);
  const std::string resource = ResourceKeyXml(key), keyFile = KeyFileXml(key);
  // All three or none: a file made before a later one fails is taken away again.
  std::vector<std::filesystem::path> written;
  try {
    for (const auto& [path, data, mode] : {std::tuple{privatePath, &pem, kPrivateMode},
                                           std::tuple{keyFilePath, &keyFile, kPublicMode},
                                           std::tuple{resourcePath, &resource, kPublicMode}}) {
      if (!CreateFileWhole(path.string(), Bytes(*data), mode)) {
        throw EOfficeSys(path.string() + " exists already");
      }
      written.push_back(path);
    }
  } catch (...) {
    for (const auto& path : written) std::filesystem::remove(path, error);
    throw;
  }
  SyncDirectory(dir.string());
  out << KeyId(key) << "\n";
  return 0;
}

// ---- open -------------------------------------------------------------------------------

struct TJob {
  std::string source;
  std::optional<std::string> text;  // a mail attachment; a file is read by the worker
};

std::vector<TJob> FilesOf(const std::vector<std::string>& operands) {
  std::vector<TJob> jobs;
  for (const std::string& operand : operands) {
    std::error_code error;
    if (!std::filesystem::is_directory(operand, error)) {
      jobs.push_back({operand, std::nullopt});
      continue;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(operand, error)) {
      if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
        files.push_back(entry.path().string());
      }
    }
    if (error) throw EOfficeSys(operand + ": " + error.message());
    std::sort(files.begin(), files.end());
    for (std::string& file : files) jobs.push_back({std::move(file), std::nullopt});
  }
  return jobs;
}

std::vector<TJob> AttachmentsOf(const std::vector<std::string>& stores, std::ostream& err,
                                bool& failed) {
  std::vector<TJob> jobs;
  for (const std::string& store : stores) {
    try {
      for (TMailAttachment& attachment : FindSecuredAttachments(store)) {
        jobs.push_back({std::move(attachment.source), std::move(attachment.bytes)});
      }
    } catch (const EMailScan& error) {
      err << "sekuvo-office: " << error.Message() << "\n";
      failed = true;
    }
  }
  return jobs;
}

TSecureBytes PassphraseFor(const std::optional<std::string>& file) {
  if (file) return ReadFirstLine(*file);
  return ReadTerminalPassphrase("Passphrase of the private key: ");
}

std::string ReportLine(const std::string& source, const TOpenResult& result) {
  std::string line = Printable(source) + ": ";
  if (!result.messageNumber.empty()) {
    line += "message " + Printable(result.messageNumber) + ", respondent \"" +
            Printable(result.respondent) + "\", survey \"" + Printable(result.survey) + "\", " +
            std::to_string(result.plainSize) + " bytes (secured " +
            std::to_string(result.securedSize) + "): ";
  }
  return line + (result.opened ? "opened as " + Printable(result.written)
                               : "refused: " + Printable(result.problem));
}

int Open(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed =
      Parse(arguments, 1, {"--key", "--passphrase-file", "--out"}, {"--mail"});
  const std::optional<std::string> keyPath = Value(parsed, "--key");
  if (!keyPath) throw EUsage("open needs --key PEM");
  if (parsed.operands.empty()) throw EUsage("open needs at least one file");
  const std::string outDir = Value(parsed, "--out").value_or(".");
  std::error_code error;
  if (!std::filesystem::is_directory(outDir, error)) throw EUsage(outDir + " is not a directory");

  std::string pem;
  if (!os::ReadWholeFile(*keyPath, pem)) throw EOfficeSys("cannot read " + *keyPath);
  const std::optional<std::string> passphraseFile = Value(parsed, "--passphrase-file");
  const TOfficeKey key = ReadPrivateKeyPem(pem, [&] { return PassphraseFor(passphraseFile); });
  std::fill(pem.begin(), pem.end(), '\0');

  bool failed = false;
  const std::vector<TJob> jobs = parsed.flags.contains("--mail")
                                     ? AttachmentsOf(parsed.operands, err, failed)
                                     : FilesOf(parsed.operands);
  const TOpener opener(key, outDir);
  std::vector<TOpenResult> results(jobs.size());
  const auto started = std::chrono::steady_clock::now();
  TMemoryBudget budget(kOpenMemoryLimit);
  RunJobs(jobs.size(), [&](size_t i) {
    std::error_code unknown;
    const uint64_t size =
        jobs[i].text ? jobs[i].text->size() : std::filesystem::file_size(jobs[i].source, unknown);
    const uint64_t memory = unknown ? 0 : size * kMemoryPerSecuredByte;
    budget.Acquire(memory);
    results[i] = jobs[i].text ? opener.OpenText(*jobs[i].text) : opener.Open(jobs[i].source);
    budget.Release(memory);
  });
  SyncDirectory(outDir);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  size_t refused = 0;
  uint64_t securedBytes = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    out << ReportLine(jobs[i].source, results[i]) << "\n";
    if (!results[i].opened) ++refused;
    securedBytes += results[i].securedSize;
  }
  if (jobs.empty()) err << "sekuvo-office: no secured questionnaire found\n";
  if (refused != 0) err << "sekuvo-office: " << refused << " of " << jobs.size() << " refused\n";
  if (!os::GetEnvironmentVariable("SEKUVO_OFFICE_TIMING").empty()) {
    err << "sekuvo-office: " << jobs.size() << " files, " << securedBytes << " bytes in "
        << took.count() << " s on " << WorkerCount(jobs.size()) << " threads\n";
  }
  return failed || refused != 0 || jobs.empty() ? 1 : 0;
}

// ---- show -------------------------------------------------------------------------------

std::string ShownValue(const TSecuredMessage& message, const std::string& name) {
  return name == skv::kPubKeyId ? message.keyId : message.Text(name);
}

int Show(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed = Parse(arguments, 1, {}, {"--json"});
  if (parsed.operands.empty()) throw EUsage("show needs at least one file");
  const bool json = parsed.flags.contains("--json");
  bool failed = false;
  if (json) out << "[";
  for (size_t i = 0; i < parsed.operands.size(); ++i) {
    const std::string& path = parsed.operands[i];
    std::string text, problem;
    std::optional<TSecuredMessage> message;
    if (!os::ReadWholeFile(path, text)) {
      problem = "cannot read the file";
    } else {
      try {
        message = ReadSecuredMessage(text);
      } catch (const ESecuredMessage& error) {
        problem = error.Message();
      }
    }
    failed = failed || !message;
    if (json) {
      out << (i == 0 ? "\n" : ",\n") << "  {\"file\": " << JsonString(path);
      if (!message) {
        out << ", \"error\": " << JsonString(problem) << "}";
        continue;
      }
      out << ", \"fields\": {";
      for (size_t f = 0; f < message->fields.size(); ++f) {
        const std::string& name = message->fields[f].first;
        out << (f == 0 ? "" : ", ") << JsonString(name) << ": "
            << JsonString(ShownValue(*message, name));
      }
      out << "}, \"wrappedKeyBytes\": " << message->wrappedKey.size()
          << ", \"cipherTextBytes\": " << message->cipherText.size() << "}";
      continue;
    }
    if (!message) {
      err << "sekuvo-office: " << Printable(path) << ": " << Printable(problem) << "\n";
      continue;
    }
    out << Printable(path) << "\n";
    for (const auto& [name, value] : message->fields) {
      out << "  " << name << ": " << Printable(ShownValue(*message, name)) << "\n";
    }
    out << "  SymKey: " << message->wrappedKey.size() << " bytes, wrapped\n"
        << "  SrcData: " << message->cipherText.size() << " bytes, enciphered\n";
  }
  if (json) out << (parsed.operands.empty() ? "]\n" : "\n]\n");
  return failed ? 1 : 0;
}

}  // namespace

int RunOfficeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  try {
    // Before anything else, so that the library is set up this tool's way.
    InitGcrypt();
    const std::string command = arguments.empty() ? "" : arguments[0];
    if (command == "keygen") return Keygen(arguments, out);
    if (command == "open") return Open(arguments, out, err);
    if (command == "show") return Show(arguments, out, err);
    if (command == "--help" || command == "-h") {
      out << kUsage;
      return 0;
    }
    throw EUsage(command.empty() ? "no command given" : "unknown command " + command);
  } catch (const EUsage& error) {
    err << "sekuvo-office: " << error.Message() << "\n" << kUsage;
  } catch (const Exception& error) {
    err << "sekuvo-office: " << error.Message() << "\n";
  } catch (const std::exception& error) {
    err << "sekuvo-office: " << error.what() << "\n";
  }
  return 1;
}

}  // namespace sekuvo::office
