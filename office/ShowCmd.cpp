// show and ledger: what secured files and the ledger hold, without a key.
#include <optional>
#include <ostream>

#include "office/CmdArgs.h"
#include "office/Json.h"
#include "office/Ledger.h"
#include "office/MailScan.h"
#include "office/Opener.h"
#include "office/SecMsgRd.h"
#include "os/Files.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

// Keeps what a reader found; the ciphertext is only counted.
class TDescription final : public TSecuredMessageHandler {
 public:
  // Ignored, because the message is complete only at End, when the hash and the ciphertext's size
  // are set too.
  void Envelope(const TSecuredMessage& /*message*/) override {}
  void CipherText(const uint8_t* /*data*/, size_t /*size*/) override {}
  // Copied, so that the result does not depend on the reader; until End is called, Message gives
  // an empty one.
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
    // A refusal raised by Feed travels through `feed` to the catch below, while a text that cannot
    // be read on comes back as a reason.
    problem = feed([&](std::string_view piece) { reader.Feed(piece); });
    // Set before the early return, and again in the catch, so the caller learns of a boundary line
    // even when the text is refused.
    framed = reader.Framed();
    if (!problem.empty()) return std::nullopt;
    // Only Finish leads to the handler's End; without it the description would still be empty.
    reader.Finish();
  } catch (const ESecuredMessage& error) {
    framed = reader.Framed();
    problem = error.Message();
    return std::nullopt;
  }
  return description.Message();
}

// The raw value of PubKeyId begins with a line break, so the checked digits are shown instead;
// other values get their character references decoded.
std::string ShownValue(const TSecuredMessage& message, const std::string& name) {
  return name == skv::kPubKeyId ? message.keyId : message.Text(name);
}

// The envelopes, as text or as one JSON array.
class TShowing {
 public:
  // The calls have a fixed order: the constructor opens the JSON array, Item adds an entry for
  // each text, and End closes the array and gives the exit code.
  TShowing(std::ostream& out, std::ostream& err, bool json) : out_(out), err_(err), json_(json) {
    if (json_) out_ << "[";
  }

  void Item(const std::string& source, const std::optional<TSecuredMessage>& message,
            const std::string& problem) {
    // One refused text is enough for exit code 1, whatever follows it. In JSON the refusal is an
    // entry of the array; in text form it goes to `err`.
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
    // SymKey and SrcData are not among the fields, so they are added here by size only.
    out_ << "  SymKey: " << message->wrappedKey.size() << " bytes, wrapped\n"
         << "  SrcData: " << message->cipherTextBytes << " bytes, enciphered\n";
  }

  int End() {
    // Without items the bracket closes on the same line, giving [].
    if (json_) out_ << (items_ == 0 ? "]\n" : "\n]\n");
    return failed_ ? 1 : 0;
  }

 private:
  void JsonItem(const std::string& source, const std::optional<TSecuredMessage>& message,
                const std::string& problem) {
    // The separator goes before the entry, since it is not known here whether another will follow:
    // a line break for the first, a comma and a line break for later ones.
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

}  // namespace

int ShowCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const TArguments parsed = Parse(arguments, 1, {}, {"--json", "--mail"});
  // Checked before TShowing is built, because its constructor already writes the opening bracket.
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
    // A mail part without a boundary line is not meant as a secured message and is passed over,
    // leaving the exit code alone. A file named directly is reported either way.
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

int LedgerCommand(const std::vector<std::string>& arguments, std::ostream& out) {
  const TArguments parsed = Parse(arguments, 1, {"--out", "--ledger"}, {"--json"});
  if (!parsed.operands.empty()) throw EUsage("ledger takes no operands");
  // An explicit --ledger wins; otherwise the path is derived from the --out folder, or from the
  // current one.
  const std::string path =
      Value(parsed, "--ledger").value_or(LedgerPathIn(Value(parsed, "--out").value_or(".")));
  if (!os::FileExists(path)) throw EUsage("there is no ledger " + path);
  TLedger ledger(path);
  const bool json = parsed.flags.contains("--json");
  for (const TLedgerEntry& entry : ledger.Entries()) {
    // One object per line, not an array as in ShowCommand, so the output can be read line by line.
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
    // A dash keeps the column filled when the message number is unknown, and the problem takes the
    // place of the path when nothing was written.
    out << entry.time << " " << entry.result << " "
        << (entry.messageNumber.empty() ? "-" : Printable(entry.messageNumber)) << " "
        << Printable(entry.source) << " -> "
        << (entry.written.empty() ? Printable(entry.problem) : Printable(entry.written)) << "\n";
  }
  // Refused entries do not change the exit code, which speaks only for the listing itself.
  return 0;
}

}  // namespace sekuvo::office
