#include "office/SecMsgRd.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "formats/Unicode.h"
#include "securedoc/FrameRd.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kInnerLineLength = 72;
constexpr size_t kHexDigits = 40;
constexpr size_t kSymKeyLineDigits = skv::kWrappedKeyDigitsPerLine;
constexpr size_t kBlock = 8;
// "&#x" and at most four hexadecimal digits before the ";".
constexpr size_t kMostReferenceDigits = 4;

[[noreturn]] void Refuse(const std::string& what) { throw ESecuredMessage(what); }

// The elements of the document in the order the program writes them; all but
// SimpleMapiProvider must be there.
struct TElement {
  std::string_view name;
  bool required;
};
constexpr std::array<TElement, 22> kElements = {{
    {skv::kGenerator, true},
    {skv::kSimpleMapiProvider, false},
    {skv::kIdRespondent, true},
    {skv::kRecipient, true},
    {skv::kSurveyID, true},
    {skv::kTransActID, true},
    {skv::kTransActCreatedUTC, true},
    {skv::kTransActCreatedLocal, true},
    {skv::kSrcDataFormat, true},
    {skv::kSrcDataVersion, true},
    {skv::kSrcDataSize, true},
    {skv::kSrcDataCreatedUTC, true},
    {skv::kSrcDataChangedUTC, true},
    {skv::kSrcDataDescription, true},
    {skv::kPubAlg, true},
    {skv::kPubKeyIdAlg, true},
    {skv::kPubKeyId, true},
    {skv::kSymAlg, true},
    {skv::kSymKey, true},
    {skv::kSrcDataHashAlg, true},
    {skv::kSrcData, true},
    {skv::kSrcDataHashVal, true},
}};

bool IsUpperHex(std::string_view text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

uint8_t HexByte(std::string_view pair) {
  uint8_t value = 0;
  std::from_chars(pair.data(), pair.data() + 2, value, 16);
  return value;
}

// The lines of a multi-line element's value: CR LF first, then its lines, each ended by CR LF.
std::vector<std::string_view> ValueLines(std::string_view value, std::string_view name) {
  const std::string where = "document: " + std::string(name);
  if (!value.starts_with(kCrLf)) Refuse(where + " is not on lines of its own");
  value.remove_prefix(kCrLf.size());
  if (!value.ends_with(kCrLf)) Refuse(where + ": does not end with CR LF");
  std::vector<std::string_view> lines;
  while (!value.empty()) {
    const size_t end = value.find(kCrLf);
    lines.push_back(value.substr(0, end));
    value.remove_prefix(end + kCrLf.size());
  }
  return lines;
}

void Expect(const TSecuredMessage& message, std::string_view name, std::string_view value) {
  if (message.Raw(name) != value) {
    Refuse("document: " + std::string(name) + " is \"" + message.Raw(name) + "\", not \"" +
           std::string(value) + "\"");
  }
}

std::string KeyIdentifier(const TSecuredMessage& message) {
  const std::string value = message.Raw(skv::kPubKeyId) + std::string(kCrLf);
  const std::vector<std::string_view> lines = ValueLines(value, skv::kPubKeyId);
  if (lines.size() != 1 || lines[0].size() != kHexDigits || !IsUpperHex(lines[0])) {
    Refuse("document: PubKeyId is not 40 uppercase hexadecimal digits");
  }
  return std::string(lines[0]);
}

// SymKey holds the RSA result least significant byte first.
std::vector<uint8_t> WrappedKey(std::string_view value) {
  std::vector<uint8_t> bytes;
  for (const std::string_view line : ValueLines(value, skv::kSymKey)) {
    if (line.empty() || line.size() > kSymKeyLineDigits || line.size() % 2 != 0 ||
        !IsUpperHex(line)) {
      Refuse("document: SymKey is not lines of uppercase hexadecimal digits");
    }
    for (size_t i = 0; i < line.size(); i += 2) bytes.push_back(HexByte(line.substr(i, 2)));
  }
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

int32_t Size(const std::string& text) {
  int32_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    Refuse("document: SrcDataSize \"" + text + "\" is not a number");
  }
  return size;
}

std::string EndTag(std::string_view name) { return "</" + std::string(name) + ">"; }

}  // namespace

// The secure document, line by line as the frame decodes it: the elements in their order,
// SrcData's lines through the inner Base64 layer to the handler.
class TSecuredMessageReader::TDocument {
 public:
  explicit TDocument(TSecuredMessageHandler& handler)
      : handler_(handler),
        frame_([this](const uint8_t* data, size_t size) {
          lines_.Feed({reinterpret_cast<const char*>(data), size},
                      [this](std::string_view line, bool cut) { Line(line, cut); });
        }),
        lines_(kMostFieldBytes, true),
        srcData_(kInnerLineLength, "SrcData Base64", [this](const uint8_t* data, size_t size) {
          message_.cipherTextBytes += size;
          handler_.CipherText(data, size);
        }) {}

  void Feed(std::string_view data) { frame_.Feed(data); }
  bool Framed() const { return frame_.Opened(); }

  void Finish() {
    frame_.Finish();
    if (lines_.Pending()) Refuse("document: does not end with CR LF");
    if (state_ != TState::kEnded) {
      Refuse("document: not an XML declaration and a KlovexMessage element");
    }
    if (message_.cipherTextBytes < 2 * kBlock || message_.cipherTextBytes % kBlock != 0) {
      Refuse("SrcData: " + std::to_string(message_.cipherTextBytes) +
             " bytes are not an IV and whole Triple-DES blocks");
    }
    message_.hash = message_.Raw(skv::kSrcDataHashVal);
    if (message_.hash.size() != kHexDigits || !IsUpperHex(message_.hash)) {
      Refuse("document: SrcDataHashVal is not 40 uppercase hexadecimal digits");
    }
    handler_.End(message_);
  }

 private:
  enum class TState { kDeclaration, kRoot, kElements, kValueLines, kSrcData, kSrcDataEnd, kEnded };

  void Line(std::string_view line, bool cut) {
    ++lineNumber_;
    if (cut) {
      Refuse("document: line " + std::to_string(lineNumber_) + " is longer than " +
             std::to_string(kMostFieldBytes) + " bytes");
    }
    switch (state_) {
      case TState::kDeclaration:
        if (line != skv::kXmlDeclaration) NotTheDocument();
        state_ = TState::kRoot;
        return;
      case TState::kRoot:
        if (line != "<" + std::string(skv::kKlovexMessage) + ">") NotTheDocument();
        state_ = TState::kElements;
        return;
      case TState::kElements:
        return StartElement(line);
      case TState::kValueLines:
        return ValueLine(line);
      case TState::kSrcData:
        if (srcData_.Line(line, false)) state_ = TState::kSrcDataEnd;
        return;
      case TState::kSrcDataEnd:
        if (line != EndTag(skv::kSrcData)) {
          Refuse("SrcData Base64: a line after the closing line");
        }
        state_ = TState::kElements;
        return;
      case TState::kEnded:
        NotTheDocument();
    }
  }

  [[noreturn]] static void NotTheDocument() {
    Refuse("document: not an XML declaration and a KlovexMessage element");
  }

  void StartElement(std::string_view line) {
    if (line == EndTag(skv::kKlovexMessage)) {
      Advance(kElements.size());
      state_ = TState::kEnded;
      return;
    }
    const size_t close = line.find('>');
    if (!line.starts_with('<') || line.starts_with("</") || close == std::string_view::npos) {
      Refuse("document: line " + std::to_string(lineNumber_) + " is not a start tag");
    }
    name_ = std::string(line.substr(1, close - 1));
    const auto found =
        std::find_if(kElements.begin() + static_cast<ptrdiff_t>(expected_), kElements.end(),
                     [&](const TElement& element) { return element.name == name_; });
    if (found == kElements.end()) {
      Refuse("document: element " + name_ + " is unknown, repeated or out of order");
    }
    Advance(static_cast<size_t>(found - kElements.begin()));
    ++expected_;
    const std::string_view rest = line.substr(close + 1);
    if (name_ == skv::kSrcData) {
      if (!rest.empty()) Refuse("document: SrcData is not on lines of its own");
      CheckEnvelope();
      handler_.Envelope(message_);
      state_ = TState::kSrcData;
      return;
    }
    value_.clear();
    if (rest.empty()) {
      state_ = TState::kValueLines;
      return;
    }
    if (!rest.ends_with(EndTag(name_))) {
      Refuse("document: element " + name_ + " is not closed on its line");
    }
    value_ = rest.substr(0, rest.size() - EndTag(name_).size());
    EndElement();
  }

  // The next line of a value on lines of its own, up to the line that ends with the end tag.
  void ValueLine(std::string_view line) {
    if (line == EndTag(skv::kKlovexMessage)) {
      Refuse("document: element " + name_ + " is not closed");
    }
    if (value_.size() + kCrLf.size() + line.size() > kMostFieldBytes) {
      Refuse("document: element " + name_ + " is longer than " + std::to_string(kMostFieldBytes) +
             " bytes");
    }
    value_ += kCrLf;
    value_ += line;
    const std::string endTag = EndTag(name_);
    if (!value_.ends_with(endTag)) return;
    value_.resize(value_.size() - endTag.size());
    state_ = TState::kElements;
    EndElement();
  }

  void EndElement() {
    if (value_.find('<') != std::string::npos) {
      Refuse("document: element " + name_ + " holds markup");
    }
    if (name_ == skv::kSymKey) {
      message_.wrappedKey = WrappedKey(value_);
    } else {
      message_.fields.emplace_back(name_, std::move(value_));
    }
    value_.clear();
    state_ = TState::kElements;
  }

  // Every required element before `next` must have been there.
  void Advance(size_t next) {
    for (; expected_ < next; ++expected_) {
      if (kElements[expected_].required) {
        Refuse("document: element " + std::string(kElements[expected_].name) + " is missing");
      }
    }
  }

  void CheckEnvelope() {
    Expect(message_, skv::kPubAlg, skv::kPubAlgName);
    Expect(message_, skv::kPubKeyIdAlg, skv::kHashAlgName);
    Expect(message_, skv::kSymAlg, skv::kSymAlgName);
    Expect(message_, skv::kSrcDataHashAlg, skv::kHashAlgName);
    message_.keyId = KeyIdentifier(message_);
    message_.size = Size(message_.Raw(skv::kSrcDataSize));
  }

  TSecuredMessageHandler& handler_;
  TFrameReader frame_;
  TLineSplitter lines_;
  TBase64LineReader srcData_;
  TSecuredMessage message_;
  TState state_ = TState::kDeclaration;
  size_t lineNumber_ = 0;
  size_t expected_ = 0;  // the index in kElements where the next element is looked for
  std::string name_;     // the element being read
  std::string value_;
};

TSecuredMessageReader::TSecuredMessageReader(TSecuredMessageHandler& handler)
    : document_(std::make_unique<TDocument>(handler)) {}

TSecuredMessageReader::~TSecuredMessageReader() = default;

void TSecuredMessageReader::Feed(std::string_view data) {
  try {
    document_->Feed(data);
  } catch (const EFrame& error) {
    Refuse(error.Message());
  }
}

void TSecuredMessageReader::Finish() {
  try {
    document_->Finish();
  } catch (const EFrame& error) {
    Refuse(error.Message());
  }
}

bool TSecuredMessageReader::Framed() const { return document_->Framed(); }

const std::string& TSecuredMessage::Raw(std::string_view name) const {
  static const std::string kNone;
  for (const auto& [known, value] : fields) {
    if (known == name) return value;
  }
  return kNone;
}

bool TSecuredMessage::Has(std::string_view name) const {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const auto& field) { return field.first == name; });
}

std::string TSecuredMessage::Text(std::string_view name) const {
  return DecodeReferences(Raw(name));
}

std::string DecodeReferences(std::string_view value) {
  std::u16string units;
  std::string text;
  const auto flush = [&] {
    if (units.empty()) return;
    text += os::Utf16ToUtf8(units);
    units.clear();
  };
  for (size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 3, "&#x") == 0) {
      // The ";" is looked for only within a reference's longest form, so that a long value
      // without one is still read in one pass.
      const std::string_view digits = value.substr(i + 3, kMostReferenceDigits + 1);
      const size_t end = digits.find(';');
      uint32_t unit = 0;
      if (end != std::string_view::npos && end > 0 &&
          std::from_chars(digits.data(), digits.data() + end, unit, 16).ptr ==
              digits.data() + end) {
        units += static_cast<char16_t>(unit);
        i += 3 + end;
        continue;
      }
    }
    flush();
    text += value[i];
  }
  flush();
  return text;
}

namespace {

class TCollector final : public TSecuredMessageHandler {
 public:
  explicit TCollector(TReadMessage& read) : read_(read) {}
  void Envelope(const TSecuredMessage& /*message*/) override {}
  void CipherText(const uint8_t* data, size_t size) override {
    read_.cipherText.insert(read_.cipherText.end(), data, data + size);
  }
  void End(const TSecuredMessage& message) override { read_.message = message; }

 private:
  TReadMessage& read_;
};

}  // namespace

TReadMessage ReadSecuredMessage(std::string_view file) {
  TReadMessage read;
  TCollector collector(read);
  TSecuredMessageReader reader(collector);
  reader.Feed(file);
  reader.Finish();
  return read;
}

}  // namespace sekuvo::office
