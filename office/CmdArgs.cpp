#include "office/CmdArgs.h"

#include <algorithm>
#include <filesystem>

#include "formats/Ascii.h"
#include "office/KeyFile.h"
#include "office/OfficeFiles.h"
#include "os/Errors.h"
#include "os/Files.h"

namespace sekuvo::office {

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

namespace {

TSecureBytes PassphraseFor(const std::optional<std::string>& file) {
  TSecureBytes passphrase =
      file ? ReadFirstLine(*file) : ReadTerminalPassphrase("Passphrase of the private key: ");
  if (passphrase.empty()) throw EKeyUnusable("the passphrase is empty");
  return passphrase;
}

}  // namespace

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

}  // namespace sekuvo::office
