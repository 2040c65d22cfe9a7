/*
 * Takes a secured text apart layer by layer, checking each layer before using what is inside it.
 * ReadSecuredMessage drives the work: Document finds the frame and decodes the outer Base64,
 * ReadElements walks the elements in table order and sets SymKey and SrcData apart, and then the
 * algorithm names, key identifier, wrapped key, size, hash and inner Base64 follow in turn. The
 * line splitters return views, so the text they split must outlive their result. A failed check
 * leaves through Refuse, so a message is returned only after all checks have passed.
 */
#include "office/SecMsgRd.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "office/Base64Dec.h"
#include "os/Unicode.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kOuterLineLength = skv::kOuterLineLength;
constexpr size_t kInnerLineLength = 72;
constexpr size_t kBlankLineEvery = skv::kBlankLineEvery;
// Forty digits are the 20 bytes of a SHA-1 value; both the key identifier and the questionnaire's
// hash are held to this length.
constexpr size_t kKeyIdDigits = 40;
constexpr size_t kSymKeyLineDigits = skv::kWrappedKeyDigitsPerLine;
constexpr size_t kBlock = 8;

[[noreturn]] void Refuse(const std::string& what) { throw ESecuredMessage(what); }

// The elements of the document in the order the program writes them; all but
// SimpleMapiProvider must be there.
struct TElement {
  std::string_view name;
  bool required;
};
// The order is part of the check: ReadElements searches only forward from the last match, so a new
// entry belongs where its element is written.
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

// Lines split at LF, a CR before it dropped.
std::vector<std::string_view> LooseLines(std::string_view text) {
  // A final LF adds no empty line, and a last line without LF is still kept.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// Lines separated by CR LF; the text must end with CR LF.
std::vector<std::string_view> ExactLines(std::string_view text, const std::string& where) {
  // This also guarantees that the search below finds a CR LF for every line, so `end` is never
  // npos.
  if (!text.ends_with(kCrLf)) Refuse(where + ": does not end with CR LF");
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kCrLf, start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Base64 lines in the program's layout: full lines, an empty line after every 100th, then the
// closing line of 0 to lineLength - 1 characters, decoded.
std::string Base64Layer(const std::vector<std::string_view>& lines, size_t lineLength,
                        const std::string& where) {
  std::string text;
  size_t i = 0, fullLines = 0;
  while (i < lines.size() && lines[i].size() == lineLength) {
    text += lines[i++];
    if (++fullLines % kBlankLineEvery == 0) {
      if (i >= lines.size() || !lines[i].empty()) {
        Refuse(where + ": no empty line after full line " + std::to_string(fullLines));
      }
      ++i;
    }
  }
  if (i >= lines.size()) Refuse(where + ": the closing line is missing");
  // The loop stopped at a line that is not full, so past this check the closing line is shorter
  // than lineLength. The number reported counts separators too.
  if (lines[i].size() > lineLength) {
    Refuse(where + ": line " + std::to_string(i + 1) + " is longer than " +
           std::to_string(lineLength) + " characters");
  }
  text += lines[i++];
  if (i != lines.size()) {
    Refuse(where + ": " + std::to_string(lines.size() - i) + " line(s) after the closing line");
  }
  const std::optional<TSecureBytes> bytes = DecodeBase64(text);
  if (!bytes) Refuse(where + ": not Base64");
  return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

// The body between the two boundary lines, outer Base64 decoded.
std::string Document(std::string_view file) {
  const std::vector<std::string_view> lines = LooseLines(file);
  const auto opening = std::find(lines.begin(), lines.end(), skv::kBoundaryMarker);
  if (opening == lines.end()) Refuse("boundary lines: no boundary line");
  if (opening + 1 == lines.end() || !opening[1].empty()) {
    Refuse("boundary lines: no empty line after the opening boundary line");
  }
  const auto closing = std::find(opening + 1, lines.end(), skv::kBoundaryMarker);
  if (closing == lines.end()) Refuse("boundary lines: no closing boundary line");
  // The smallest frame is marker, empty line, closing Base64 line, empty line, marker, which puts
  // `closing` 4 after `opening`. When the Base64 ends on a full line, its closing line is empty as
  // well.
  if (closing - opening < 4 || !closing[-1].empty()) {
    Refuse("boundary lines: no empty line before the closing boundary line");
  }
  return Base64Layer({opening + 2, closing - 1}, kOuterLineLength, "outer Base64");
}

// True for empty text too, so callers check the length themselves.
bool IsUpperHex(std::string_view text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// Needs two digits that IsUpperHex has already accepted, because the outcome of from_chars is not
// looked at.
uint8_t HexByte(std::string_view pair) {
  uint8_t value = 0;
  std::from_chars(pair.data(), pair.data() + 2, value, 16);
  return value;
}

// The value of a multi-line element: CR LF first, then its lines, each ended by CR LF.
std::vector<std::string_view> ValueLines(std::string_view value, std::string_view name) {
  if (!value.starts_with(kCrLf))
    Refuse("document: " + std::string(name) + " is not on lines of its own");
  return ExactLines(value.substr(2), "document: " + std::string(name));
}

void ReadElements(std::string_view document, TSecuredMessage& message, std::string& symKey,
                  std::string& srcData) {
  const std::vector<std::string_view> lines = ExactLines(document, "document");
  if (lines.size() < 3 || lines[0] != skv::kXmlDeclaration ||
      lines[1] != "<" + std::string(skv::kKlovexMessage) + ">" ||
      lines.back() != "</" + std::string(skv::kKlovexMessage) + ">") {
    Refuse("document: not an XML declaration and a KlovexMessage element");
  }
  size_t expected = 0;
  // Runs between the root's start and end tags; `i` also moves inside the body when a value spans
  // lines.
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t close = line.find('>');
    if (!line.starts_with('<') || line.starts_with("</") || close == std::string_view::npos) {
      Refuse("document: line " + std::to_string(i + 1) + " is not a start tag");
    }
    // Everything up to the bracket counts as the name, so a tag with attributes matches nothing in
    // kElements.
    const std::string name(line.substr(1, close - 1));
    const std::string endTag = "</" + name + ">";
    std::string value(line.substr(close + 1));
    // Nothing after the start tag means a multi-line value; an empty value on one line still has
    // its end tag here. Each further line is joined with CR LF in front, so such a value starts
    // with CR LF, as ValueLines requires.
    if (value.empty()) {
      do {
        // The last line is the root's end tag and must not be swallowed as part of a value.
        if (++i + 1 >= lines.size()) Refuse("document: element " + name + " is not closed");
        value += kCrLf;
        value += lines[i];
      } while (!value.ends_with(endTag));
    } else if (!value.ends_with(endTag)) {
      Refuse("document: element " + name + " is not closed on its line");
    }
    value.resize(value.size() - endTag.size());
    if (value.find('<') != std::string::npos) Refuse("document: element " + name + " holds markup");

    // Searching from `expected` makes a name already passed count as not found. If
    // SimpleMapiProvider is absent, IdRespondent comes while `expected` is 1 and is found at 2;
    // the loop below lets entry 1 go as optional, and `expected` ends at 3.
    const auto found =
        std::find_if(kElements.begin() + static_cast<ptrdiff_t>(expected), kElements.end(),
                     [&](const TElement& element) { return element.name == name; });
    if (found == kElements.end()) {
      Refuse("document: element " + name + " is unknown, repeated or out of order");
    }
    for (; kElements.begin() + static_cast<ptrdiff_t>(expected) != found; ++expected) {
      if (kElements[expected].required) {
        Refuse("document: element " + std::string(kElements[expected].name) + " is missing");
      }
    }
    ++expected;
    if (name == skv::kSymKey) {
      symKey = std::move(value);
    } else if (name == skv::kSrcData) {
      srcData = std::move(value);
    } else {
      message.fields.emplace_back(name, std::move(value));
    }
  }
  // The loop above notices a gap only when a later element follows it, so the tail of the table is
  // checked here.
  for (; expected < kElements.size(); ++expected) {
    if (kElements[expected].required) {
      Refuse("document: element " + std::string(kElements[expected].name) + " is missing");
    }
  }
}

void Expect(const TSecuredMessage& message, std::string_view name, std::string_view value) {
  if (message.Raw(name) != value) {
    Refuse("document: " + std::string(name) + " is \"" + message.Raw(name) + "\", not \"" +
           std::string(value) + "\"");
  }
}

std::string KeyIdentifier(const TSecuredMessage& message) {
  // The end tag follows the digits directly, so the value lacks the final CR LF that ExactLines
  // demands. An end tag on its own line would give a second, empty line and is refused.
  const std::string value = message.Raw(skv::kPubKeyId) + std::string(kCrLf);
  const std::vector<std::string_view> lines = ValueLines(value, skv::kPubKeyId);
  if (lines.size() != 1 || lines[0].size() != kKeyIdDigits || !IsUpperHex(lines[0])) {
    Refuse("document: PubKeyId is not 40 uppercase hexadecimal digits");
  }
  return std::string(lines[0]);
}

// SymKey holds the RSA result least significant byte first.
std::vector<uint8_t> WrappedKey(std::string_view value) {
  // Even line lengths keep the two digits of a byte on one line. The final reversal puts the most
  // significant byte first: the digits 01020A become the bytes 0A 02 01.
  std::string digits;
  for (const std::string_view line : ValueLines(value, skv::kSymKey)) {
    if (line.empty() || line.size() > kSymKeyLineDigits || line.size() % 2 != 0 ||
        !IsUpperHex(line)) {
      Refuse("document: SymKey is not lines of uppercase hexadecimal digits");
    }
    digits += line;
  }
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2) bytes.push_back(HexByte(digits.substr(i, 2)));
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

int32_t Size(const std::string& text) {
  int32_t size = 0;
  // The whole text must be the number: from_chars accepts no leading blank or plus sign, stops at
  // the first foreign character, and reports 2147483648 as out of range.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    Refuse("document: SrcDataSize \"" + text + "\" is not a number");
  }
  return size;
}

// The code unit of the reference &#xHEX; (one to four digits) at `pos`, and where its ";"
// stands. Only the few characters a reference can span are looked at, so that a long value
// without references is decoded in one pass.
std::optional<char16_t> ReferenceAt(std::string_view value, size_t pos, size_t& end) {
  constexpr std::string_view kOpening = "&#x";
  constexpr size_t kMaxDigits = 4;
  if (value.compare(pos, kOpening.size(), kOpening) != 0) return std::nullopt;
  const size_t digits = pos + kOpening.size();
  // For &#x41; at position 0, `digits` is 3, the semicolon is 2 further on, and `end` becomes 5.
  // Offset 0 means there are no digits. `end` is meaningful only when a unit is returned.
  end = value.substr(digits, kMaxDigits + 1).find(';');
  if (end == 0 || end == std::string_view::npos) return std::nullopt;
  end += digits;
  uint16_t unit = 0;
  if (std::from_chars(value.data() + digits, value.data() + end, unit, 16).ptr !=
      value.data() + end) {
    return std::nullopt;
  }
  return static_cast<char16_t>(unit);
}

}  // namespace

// An absent element and an empty one look alike here; Has tells them apart. The reference may
// point into `fields`, so it must not be kept across changes to them.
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
  // Units are collected until a literal character comes, because a surrogate pair must be
  // converted together: &#xD83D;&#xDE00; is the single character U+1F600. The output is not
  // scanned again, so &#x26;#x41; stays the text &#x41; and does not become A.
  std::u16string units;
  std::string text;
  const auto flush = [&] {
    text += os::Utf16ToUtf8(units);
    units.clear();
  };
  for (size_t i = 0; i < value.size(); ++i) {
    size_t end = 0;
    if (const std::optional<char16_t> unit = ReferenceAt(value, i, end)) {
      units += *unit;
      // `end` is the semicolon's position; the loop's own step moves past it.
      i = end;
    } else {
      flush();
      text += value[i];
    }
  }
  flush();
  return text;
}

TSecuredMessage ReadSecuredMessage(std::string_view file) {
  TSecuredMessage message;
  std::string symKey, srcData;
  ReadElements(Document(file), message, symKey, srcData);

  // ReadElements has made sure that these elements exist, so a refusal here means a different
  // algorithm name.
  Expect(message, skv::kPubAlg, skv::kPubAlgName);
  Expect(message, skv::kPubKeyIdAlg, skv::kHashAlgName);
  Expect(message, skv::kSymAlg, skv::kSymAlgName);
  Expect(message, skv::kSrcDataHashAlg, skv::kHashAlgName);
  message.keyId = KeyIdentifier(message);
  message.wrappedKey = WrappedKey(symKey);
  message.size = Size(message.Raw(skv::kSrcDataSize));
  message.hash = message.Raw(skv::kSrcDataHashVal);
  if (message.hash.size() != kKeyIdDigits || !IsUpperHex(message.hash)) {
    Refuse("document: SrcDataHashVal is not 40 uppercase hexadecimal digits");
  }

  const std::string cipherText =
      Base64Layer(ValueLines(srcData, skv::kSrcData), kInnerLineLength, "SrcData Base64");
  // An IV of 8 bytes and at least one block make 16 the smallest size; 20 bytes would be refused
  // as a broken block.
  if (cipherText.size() < 2 * kBlock || cipherText.size() % kBlock != 0) {
    Refuse("SrcData: " + std::to_string(cipherText.size()) +
           " bytes are not an IV and whole Triple-DES blocks");
  }
  message.cipherText.assign(cipherText.begin(), cipherText.end());
  return message;
}

}  // namespace sekuvo::office
