#include "formats/HiveLines.h"

#include <algorithm>

#include "formats/Ascii.h"
#include "formats/Unicode.h"

namespace sekuvo::os {
namespace {

// Hex data lines are broken after this many characters, as the registry editor does.
constexpr size_t kHexLineWidth = 76;

// A number of 1 to `maxDigits` hexadecimal digits.
std::optional<uint32_t> ParseHexNumber(std::string_view digits, size_t maxDigits) {
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  uint32_t number = 0;
  for (char c : digits) {
    int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    number = number << 4 | static_cast<uint32_t>(digit);
  }
  return number;
}

std::string HexNumber(uint32_t number, size_t minDigits) {
  std::string digits;
  do {
    digits.insert(digits.begin(), LowerHexDigit(number));
    number >>= 4;
  } while (number != 0);
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return digits;
}

// A name or text in double quotes with \\ and \" escaped, starting at the opening quote; `pos`
// ends after the closing one. A backslash before any other character stands for itself.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& result) {
  for (++pos; pos < text.size();) {
    char c = text[pos++];
    if (c == '"') return true;
    if (c == '\\' && pos < text.size() && (text[pos] == '\\' || text[pos] == '"')) c = text[pos++];
    result += c;
  }
  return false;
}

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// "01,02,ff": bytes as two-digit hexadecimal numbers separated by commas; empty for no bytes.
std::optional<std::string> ParseHexBytes(std::string_view list) {
  std::string bytes;
  list = TrimBlanks(list);
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::optional<uint32_t> byte = ParseHexNumber(TrimBlanks(list.substr(0, comma)), 2);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
    if (TrimLeftBlanks(list).empty()) return std::nullopt;  // a dangling comma
  }
  return bytes;
}

// A text that fits between quotes on one line and reads back with the same bytes.
bool IsPlainText(std::string_view data) {
  return !data.empty() && data.back() == '\0' &&
         data.substr(0, data.size() - 1).find_first_of(std::string_view("\0\r\n", 3)) ==
             std::string_view::npos;
}

std::vector<std::string> HexLines(std::string line, std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < bytes.size(); ++i) {
    line += HexNumber(static_cast<uint8_t>(bytes[i]), 2);
    if (i + 1 == bytes.size()) break;
    line += ',';
    if (line.size() > kHexLineWidth) {
      lines.push_back(line + '\\');
      line = "  ";
    }
  }
  lines.push_back(line);
  return lines;
}

// The file bytes of a text held as `form`; nothing when they would not read back as the text.
std::optional<std::string> HexTextBytes(std::string_view text, HexText form) {
  switch (form) {
    case HexText::kAnsi: {
      // Code page 1252 bytes that happen to be UTF-8 would read back as that.
      std::optional<std::string> bytes = Utf8ToCp1252(text);
      HexText held = HexText::kNone;
      if (!bytes || HexTextOfBytes(*bytes, false, held) != text) return std::nullopt;
      return bytes;
    }
    case HexText::kUtf16:
      return Utf8ToUtf16Bytes(text, ByteOrder::kLittleEndian);
    case HexText::kUtf8:
    case HexText::kNone:
      break;
  }
  return std::string(text);
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool SameHiveName(std::string_view a, std::string_view b) { return SameAsciiText(a, b); }

HiveKeyPath SplitHiveKeyPath(std::string_view path) {
  HiveKeyPath components;
  while (!path.empty()) {
    size_t slash = path.find('\\');
    std::string_view component = path.substr(0, slash);
    if (!component.empty()) components.emplace_back(component);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return components;
}

bool IsHivePathPrefix(const HiveKeyPath& prefix, const HiveKeyPath& path) {
  return prefix.size() <= path.size() &&
         std::equal(prefix.begin(), prefix.end(), path.begin(), SameHiveName);
}

bool SameHivePath(const HiveKeyPath& a, const HiveKeyPath& b) {
  return a.size() == b.size() && IsHivePathPrefix(a, b);
}

std::optional<HiveKeyPath> ParseHiveHeader(std::string_view line, std::string_view rootName) {
  line = TrimRightBlanks(line);
  if (line.size() < 2 || line.back() != ']') return std::nullopt;
  std::string_view inner = line.substr(1, line.size() - 2);
  size_t slash = inner.find('\\');
  if (!SameHiveName(inner.substr(0, slash), rootName)) return std::nullopt;
  return slash == std::string_view::npos ? HiveKeyPath()
                                         : SplitHiveKeyPath(inner.substr(slash + 1));
}

std::optional<size_t> ParseHiveValueName(std::string_view line, std::string& name) {
  size_t pos = 0;
  if (line.starts_with('@')) {
    pos = 1;
  } else if (!line.starts_with('"') || !ReadQuoted(line, pos, name)) {
    return std::nullopt;
  }
  pos = line.size() - TrimLeftBlanks(line.substr(pos)).size();
  if (pos == line.size() || line[pos] != '=') return std::nullopt;
  return pos + 1;
}

bool IsHexData(std::string_view data) { return StartsWithAsciiText(TrimLeftBlanks(data), "hex"); }

bool ContinuesHexData(std::string_view line) {
  line = TrimLeftBlanks(line);
  return !line.empty() && IsHexDigit(line[0]);
}

std::optional<RegistryValue> ParseHiveData(std::string_view data) {
  data = TrimBlanks(data);
  if (data.starts_with('"')) {
    size_t pos = 0;
    std::string text;
    if (!ReadQuoted(data, pos, text) || pos != data.size()) return std::nullopt;
    return RegistryValue{kRegSz, text + '\0'};
  }
  if (StartsWithAsciiText(data, "dword:")) {
    std::optional<uint32_t> number = ParseHexNumber(data.substr(6), 8);
    if (!number) return std::nullopt;
    return MakeDwordValue(*number);
  }
  if (!StartsWithAsciiText(data, "hex")) return std::nullopt;
  data.remove_prefix(3);
  uint32_t type = kRegBinary;
  if (data.starts_with('(')) {
    size_t close = data.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::optional<uint32_t> number = ParseHexNumber(data.substr(1, close - 1), 8);
    if (!number) return std::nullopt;
    type = *number;
    data.remove_prefix(close + 1);
  }
  if (!data.starts_with(':')) return std::nullopt;
  std::optional<std::string> bytes = ParseHexBytes(data.substr(1));
  if (!bytes) return std::nullopt;
  return RegistryValue{type, *bytes};
}

bool IsTextType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

std::string HexTextOfBytes(std::string_view bytes, bool version5, HexText& held) {
  if (version5) {
    held = bytes.size() % 2 == 0 ? HexText::kUtf16 : HexText::kNone;
    return held == HexText::kNone ? std::string(bytes)
                                  : Utf16BytesToUtf8(bytes, ByteOrder::kLittleEndian);
  }
  if (IsAscii(bytes)) {
    held = HexText::kAnsi;
    return std::string(bytes);
  }
  held = IsValidUtf8(bytes) ? HexText::kUtf8 : HexText::kAnsi;
  return held == HexText::kUtf8 ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::optional<HiveValueLines> WriteHiveValue(std::string_view name, const RegistryValue& value,
                                             HexText textForm) {
  std::string head = (name.empty() ? std::string("@") : Quote(name)) + '=';
  uint32_t number = 0;
  if (value.type == kRegSz && IsPlainText(value.data)) {
    return HiveValueLines{
        {head + Quote(std::string_view(value.data).substr(0, value.data.size() - 1))},
        HexText::kNone};
  }
  if (DwordOfValue(value, number)) {
    return HiveValueLines{{head + "dword:" + HexNumber(number, 8)}, HexText::kNone};
  }
  head += value.type == kRegBinary ? std::string("hex:") : "hex(" + HexNumber(value.type, 1) + "):";
  if (!IsTextType(value.type)) return HiveValueLines{HexLines(head, value.data), HexText::kNone};
  std::optional<std::string> bytes = HexTextBytes(value.data, textForm);
  if (!bytes) return std::nullopt;
  return HiveValueLines{HexLines(head, *bytes), textForm};
}

std::vector<std::string_view> SplitHiveLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsBlankHiveLine(std::string_view line) { return TrimLeftBlanks(line).empty(); }

}  // namespace sekuvo::os
