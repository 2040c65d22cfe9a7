// What the commands of sekuvo-office share: their argument parsing, their errors, texts from
// files made safe for a terminal, the files a folder stands for and the private key read with
// its passphrase. Functions of the main thread (Printable and the exceptions: any thread).
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/OfficeKey.h"
#include "rtl/Exception.h"

namespace sekuvo::office {

// A wrong command line (exit 2).
class EUsage : public Exception {
  using Exception::Exception;
};
// The key or its passphrase cannot be used (exit 2).
class EKeyUnusable : public Exception {
  using Exception::Exception;
};

// Options with a value, options without, and the operands, in the order given.
struct TArguments {
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
  std::vector<std::string> operands;
};

// The arguments from index `first` on; EUsage for an unknown option or a missing value.
TArguments Parse(const std::vector<std::string>& arguments, size_t first,
                 const std::vector<std::string>& valueOptions,
                 const std::vector<std::string>& flagOptions);
std::optional<std::string> Value(const TArguments& arguments, const std::string& option);

// Control characters of a text from a file shown as \xHH, so that a file cannot send commands
// to the terminal.
std::string Printable(std::string_view text);

// The operands with each folder replaced by its files (not hidden ones, not its subfolders'),
// sorted by name.
std::vector<std::string> FilesOf(const std::vector<std::string>& operands);

// The private key file `path`, with the passphrase from `passphraseFile` or the terminal when it
// is encrypted; EKeyUnusable with the reason otherwise.
TOfficeKey LoadKey(const std::string& path, const std::optional<std::string>& passphraseFile);

// The commands besides keygen, each given the whole argument list (the command first).
int OpenCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
int FetchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
int ShowCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
int LedgerCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace sekuvo::office
