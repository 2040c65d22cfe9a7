/*
 * Runs one command of the office tool and turns its outcome into an exit status. RunOfficeCommand
 * sets up libgcrypt, picks the command by the first argument and catches what the command throws,
 * so commands report failure by exception. Keygen is the command implemented here: it does its
 * checks first, then builds the key and its three texts in memory, and only then writes the files,
 * removing those already made if a later one fails.
 */
#include "office/OfficeCmd.h"

#include <filesystem>
#include <ostream>
#include <tuple>

#include "formats/Unicode.h"
#include "office/CmdArgs.h"
#include "office/Gcrypt.h"
#include "office/KeyFile.h"
#include "office/OfficeFiles.h"
#include "office/OfficeKey.h"

namespace sekuvo::office {
namespace {

// The file names, the ledger's default name and the exit statuses are spelled out here as plain
// text, so a change to the constants or the status codes has to be repeated in it.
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
// Mode 0600 for the private key; kPublicMode adds reading for group and others, 0644, for the two
// files meant for the program.
constexpr auto kPrivateMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto kPublicMode =
    kPrivateMode | std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// ---- keygen -----------------------------------------------------------------------------

TSecureBytes NewPassphrase(const std::optional<std::string>& file) {
  // A passphrase from a file is taken as it is; only one typed unseen is asked for twice, to catch
  // a typing error that would make the new key unusable.
  if (file) return ReadFirstLine(*file);
  TSecureBytes first = ReadTerminalPassphrase("Passphrase for the new private key: ");
  const TSecureBytes second = ReadTerminalPassphrase("The same passphrase again: ");
  // The sizes are compared first because this form of std::equal takes the second range to be at
  // least as long as the first.
  if (first.size() != second.size() || !std::equal(first.begin(), first.end(), second.begin())) {
    throw EUsage("the two passphrases differ");
  }
  return first;
}

// A view and not a copy: the string must outlive the span.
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
    // symlink_status does not follow links, so a symbolic link whose target is missing also counts
    // as an existing file. All three names are checked before the passphrase is asked for, so that
    // nobody types one in vain.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      throw EOfficeFiles(path.string() + " exists already; nothing was written");
    }
  }
  const TSecureBytes passphrase = NewPassphrase(Value(parsed, "--passphrase-file"));
  if (passphrase.empty()) throw EUsage("the passphrase is empty");
  // The length is counted in UTF-16 units, not bytes: eleven letters "é" are 22 bytes but count as
  // 11 and earn the warning, twelve do not. A passphrase that cannot be converted is replaced by
  // 12 spaces for the count, so it passes without a warning.
  if (os::Utf8ToUtf16(
          std::string_view(reinterpret_cast<const char*>(passphrase.data()), passphrase.size()))
          .value_or(std::u16string(kShortPassphrase, u' '))
          .size() < kShortPassphrase) {
    err << "sekuvo-office: warning: the passphrase is shorter than " << kShortPassphrase
        << " characters and easy to guess\n";
  }

  const TOfficeKey key = TOfficeKey::Generate();
  // All the texts are made before the first file is written, so a failure while encrypting or
  // formatting leaves the directory untouched.
  const std::string pem = EncryptedPrivateKeyPem(key, passphrase);
  const std::string resource = ResourceKeyXml(key), keyFile = KeyFileXml(key);
  // All three or none: a file made before a later one fails is taken away again.
  std::vector<std::filesystem::path> written;
  try {
    // The tuples hold pointers to the texts, so these are not copied again, and each file is
    // paired with its own mode.
    for (const auto& [path, data, mode] : {std::tuple{privatePath, &pem, kPrivateMode},
                                           std::tuple{keyFilePath, &keyFile, kPublicMode},
                                           std::tuple{resourcePath, &resource, kPublicMode}}) {
      // False means that the name was taken after the check above. The path is not in `written` at
      // this point, so the clean-up leaves the other file alone.
      if (!CreateFileWhole(path.string(), Bytes(*data))) {
        throw EOfficeFiles(path.string() + " exists already");
      }
      // Listed before its mode is set: permissions throws on failure, and the file just made must
      // then be removed too.
      written.push_back(path);
      std::filesystem::permissions(path, mode);
    }
  } catch (...) {
    // This form of remove reports through `error` instead of throwing, so a failed removal neither
    // stops the others nor hides the exception that is passed on.
    for (const auto& path : written) std::filesystem::remove(path, error);
    throw;
  }
  // The identifier is printed only once all three files are in place with their modes, so its
  // appearance means success.
  out << KeyId(key) << "\n";
  return 0;
}

}  // namespace

// Failures derived from Exception or std::exception end here as one message on `err` and a status;
// anything else passes through to the caller.
int RunOfficeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  try {
    // Before anything else, so that the library is set up this tool's way.
    InitGcrypt();
    // No arguments give an empty command, which matches none of the names below and ends as "no
    // command given" with status 2.
    const std::string command = arguments.empty() ? "" : arguments[0];
    if (command == "keygen") return Keygen(arguments, out, err);
    if (command == "open") return OpenCommand(arguments, out, err);
    if (command == "show") return ShowCommand(arguments, out, err);
    if (command == "ledger") return LedgerCommand(arguments, out);
    if (command == "fetch") return FetchCommand(arguments, out, err);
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
    // Only this handler adds the hint about --help, since only a wrong command line is helped by
    // it. It and the next one stand before the general handlers, so that their cases keep status
    // 2.
    err << "sekuvo-office: " << error.Message() << "\n" << kTryHelp;
    return kExitUsage;
  } catch (const EKeyUnusable& error) {
    err << "sekuvo-office: " << error.Message() << "\n";
    return kExitUsage;
  } catch (const Exception& error) {
    // No return here or in the next handler: both go on to the final return of 1.
    err << "sekuvo-office: " << error.Message() << "\n";
  } catch (const std::exception& error) {
    err << "sekuvo-office: " << error.what() << "\n";
  }
  return 1;
}

}  // namespace sekuvo::office
