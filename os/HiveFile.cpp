#include "os/HiveFile.h"

#include <algorithm>
#include <optional>

namespace sekuvo::os {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kHexDigits = "0123456789abcdef";
// Hex data lines are broken after this many characters, as the registry editor does.
constexpr size_t kHexLineWidth = 76;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimLeft(std::string_view text) {
  size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int HexDigitValue(char c) {
  size_t digit = kHexDigits.find(AsciiLower(c));
  return digit == std::string_view::npos ? -1 : static_cast<int>(digit);
}

bool StartsWithHexDigit(std::string_view text) {
  return !text.empty() && HexDigitValue(text[0]) >= 0;
}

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
    digits.insert(digits.begin(), kHexDigits[number & 0xF]);
    number >>= 4;
  } while (number != 0);
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return digits;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    size_t slash = path.find('\\');
    std::string_view component = path.substr(0, slash);
    if (!component.empty()) components.emplace_back(component);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return components;
}

bool IsPrefixPath(const std::vector<std::string>& prefix, const std::vector<std::string>& path) {
  return prefix.size() <= path.size() &&
         std::equal(prefix.begin(), prefix.end(), path.begin(), SameName);
}

bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() == b.size() && IsPrefixPath(a, b);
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
  list = TrimRight(TrimLeft(list));
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::optional<uint32_t> byte = ParseHexNumber(TrimRight(TrimLeft(list.substr(0, comma))), 2);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
    if (TrimLeft(list).empty()) return std::nullopt;  // a dangling comma
  }
  return bytes;
}

// The data after "=": "text", dword:0000000a, hex:01,02 or hex(N):01,02.
std::optional<RegistryValue> ParseData(std::string_view data) {
  data = TrimRight(TrimLeft(data));
  if (data.starts_with('"')) {
    size_t pos = 0;
    std::string text;
    if (!ReadQuoted(data, pos, text) || pos != data.size()) return std::nullopt;
    return RegistryValue{kRegSz, text + '\0'};
  }
  if (StartsWithText(data, "dword:")) {
    std::optional<uint32_t> number = ParseHexNumber(data.substr(6), 8);
    if (!number) return std::nullopt;
    return MakeDwordValue(*number);
  }
  if (!StartsWithText(data, "hex")) return std::nullopt;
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

// The value name at the start of a line ("Name" or @ for the default value) and the position
// after the "=" that follows it.
std::optional<size_t> ParseValueName(std::string_view line, std::string& name) {
  size_t pos = 0;
  if (line.starts_with('@')) {
    pos = 1;
  } else if (!line.starts_with('"') || !ReadQuoted(line, pos, name)) {
    return std::nullopt;
  }
  pos = std::min(line.find_first_not_of(kBlanks, pos), line.size());
  if (pos == line.size() || line[pos] != '=') return std::nullopt;
  return pos + 1;
}

// The key path of a header line [ROOT\path] when ROOT is `rootName`.
std::optional<std::vector<std::string>> ParseHeader(std::string_view line,
                                                    std::string_view rootName) {
  line = TrimRight(line);
  if (line.size() < 2 || line.back() != ']') return std::nullopt;
  std::string_view inner = line.substr(1, line.size() - 2);
  size_t slash = inner.find('\\');
  if (!SameName(inner.substr(0, slash), rootName)) return std::nullopt;
  return slash == std::string_view::npos ? std::vector<std::string>()
                                         : SplitPath(inner.substr(slash + 1));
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

// The lines of a text without their line breaks; carriage returns at a line's end go too.
std::vector<std::string_view> SplitLines(std::string_view text) {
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

}  // namespace

HiveFile::HiveFile(std::string rootName, std::string_view text) : rootName_(std::move(rootName)) {
  Parse(text);
}

void HiveFile::Parse(std::string_view text) {
  size_t firstBreak = text.find('\n');
  if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r')) {
    lineBreak_ = "\n";
  }
  const std::vector<std::string_view> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    Entry entry;
    entry.lines.emplace_back(lines[i]);
    std::string_view line = TrimLeft(lines[i]);
    if (line.starts_with('[')) {
      entry.kind = Entry::Kind::kHeader;
      if (std::optional<Path> keyPath = ParseHeader(line, rootName_)) {
        entry.ownRoot = true;
        entry.keyPath = std::move(*keyPath);
      }
    } else if (std::optional<size_t> dataStart = ParseValueName(line, entry.name)) {
      std::string logical(line);
      // Hex data may go on over lines that end in a backslash; continued lines start with hex.
      if (StartsWithText(TrimLeft(line.substr(*dataStart)), "hex")) {
        while (TrimRight(logical).ends_with('\\') && i + 1 < lines.size() &&
               StartsWithHexDigit(TrimLeft(lines[i + 1]))) {
          logical.resize(TrimRight(logical).size() - 1);
          logical += TrimLeft(lines[++i]);
          entry.lines.emplace_back(lines[i]);
        }
      }
      if (std::optional<RegistryValue> value =
              ParseData(std::string_view(logical).substr(*dataStart))) {
        entry.kind = Entry::Kind::kValue;
        entry.value = std::move(*value);
      }
    }
    entries_.push_back(std::move(entry));
  }
}

std::string HiveFile::Text() const {
  std::string text;
  for (const Entry& entry : entries_) {
    for (const std::string& line : entry.lines) text += line + lineBreak_;
  }
  return text;
}

template <typename Visit>
void HiveFile::ForEachValueOf(const Path& keyPath, Visit visit) const {
  bool inBlock = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind == Entry::Kind::kHeader) {
      inBlock = entry.ownRoot && SamePath(entry.keyPath, keyPath);
    } else if (inBlock && entry.kind == Entry::Kind::kValue) {
      visit(i);
    }
  }
}

std::vector<size_t> HiveFile::BlocksOf(const Path& keyPath) const {
  std::vector<size_t> blocks;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind == Entry::Kind::kHeader && entry.ownRoot && SamePath(entry.keyPath, keyPath)) {
      blocks.push_back(i);
    }
  }
  return blocks;
}

bool HiveFile::KeyExists(std::string_view keyPath) const {
  Path path = SplitPath(keyPath);
  return path.empty() || std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
           return entry.ownRoot && IsPrefixPath(path, entry.keyPath);
         });
}

std::vector<std::string> HiveFile::SubkeyNames(std::string_view keyPath) const {
  Path path = SplitPath(keyPath);
  std::vector<std::string> names;
  for (const Entry& entry : entries_) {
    if (!entry.ownRoot || entry.keyPath.size() <= path.size() ||
        !IsPrefixPath(path, entry.keyPath)) {
      continue;
    }
    const std::string& name = entry.keyPath[path.size()];
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& known) { return SameName(known, name); })) {
      names.push_back(name);
    }
  }
  return names;
}

std::vector<std::string> HiveFile::ValueNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  ForEachValueOf(SplitPath(keyPath), [&](size_t i) {
    const std::string& name = entries_[i].name;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& known) { return SameName(known, name); })) {
      names.push_back(name);
    }
  });
  return names;
}

bool HiveFile::QueryValue(std::string_view keyPath, std::string_view name,
                          RegistryValue& value) const {
  bool found = false;
  ForEachValueOf(SplitPath(keyPath), [&](size_t i) {
    if (SameName(entries_[i].name, name)) {
      value = entries_[i].value;
      found = true;
    }
  });
  return found;
}

HiveFile::Path HiveFile::StoredSpelling(const Path& keyPath) const {
  Path stored;
  for (const std::string& component : keyPath) {
    std::string parent;
    for (const std::string& known : stored) parent += known + '\\';
    std::vector<std::string> siblings = SubkeyNames(parent);
    auto match = std::find_if(siblings.begin(), siblings.end(),
                              [&](const std::string& known) { return SameName(known, component); });
    stored.push_back(match == siblings.end() ? component : *match);
  }
  return stored;
}

HiveFile::Entry HiveFile::MakeValueEntry(std::string_view name, const RegistryValue& value) const {
  Entry entry;
  entry.kind = Entry::Kind::kValue;
  entry.name = name;
  entry.value = value;
  std::string head = (name.empty() ? std::string("@") : Quote(name)) + '=';
  uint32_t number = 0;
  if (value.type == kRegSz && IsPlainText(value.data)) {
    entry.lines = {head + Quote(std::string_view(value.data).substr(0, value.data.size() - 1))};
  } else if (DwordOfValue(value, number)) {
    entry.lines = {head + "dword:" + HexNumber(number, 8)};
  } else {
    head +=
        value.type == kRegBinary ? std::string("hex:") : "hex(" + HexNumber(value.type, 1) + "):";
    entry.lines = HexLines(head, value.data);
  }
  return entry;
}

size_t HiveFile::AppendBlock(const Path& keyPath) {
  auto plainLine = [](std::string line) {
    Entry entry;
    entry.lines = {std::move(line)};
    return entry;
  };
  if (entries_.empty()) {
    entries_.push_back(plainLine("REGEDIT4"));
    entries_.push_back(plainLine(""));
  } else if (!TrimLeft(entries_.back().lines.back()).empty()) {
    entries_.push_back(plainLine(""));
  }
  std::string header = "[" + rootName_;
  for (const std::string& component : keyPath) header += '\\' + component;
  Entry entry = plainLine(header + ']');
  entry.kind = Entry::Kind::kHeader;
  entry.ownRoot = true;
  entry.keyPath = keyPath;
  entries_.push_back(std::move(entry));
  entries_.push_back(plainLine(""));
  return entries_.size() - 1;
}

void HiveFile::CreateKey(std::string_view keyPath) {
  if (!KeyExists(keyPath)) AppendBlock(StoredSpelling(SplitPath(keyPath)));
}

bool HiveFile::SetValue(std::string_view keyPath, std::string_view name,
                        const RegistryValue& value) {
  if (!KeyExists(keyPath)) return false;
  Path path = SplitPath(keyPath);
  std::optional<size_t> current;
  ForEachValueOf(path, [&](size_t i) {
    if (SameName(entries_[i].name, name)) current = i;
  });
  if (current) {
    entries_[*current] = MakeValueEntry(entries_[*current].name, value);
    return true;
  }
  std::vector<size_t> blocks = BlocksOf(path);
  size_t insertAt;
  if (blocks.empty()) {
    insertAt = AppendBlock(StoredSpelling(path));
  } else {
    size_t blockEnd = blocks.back() + 1;
    while (blockEnd < entries_.size() && entries_[blockEnd].kind != Entry::Kind::kHeader) {
      ++blockEnd;
    }
    insertAt = blockEnd;
    while (insertAt > blocks.back() + 1 && entries_[insertAt - 1].kind == Entry::Kind::kOther &&
           TrimLeft(entries_[insertAt - 1].lines.back()).empty()) {
      --insertAt;
    }
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  MakeValueEntry(name, value));
  return true;
}

bool HiveFile::DeleteValue(std::string_view keyPath, std::string_view name) {
  std::vector<size_t> matches;
  ForEachValueOf(SplitPath(keyPath), [&](size_t i) {
    if (SameName(entries_[i].name, name)) matches.push_back(i);
  });
  for (auto i = matches.rbegin(); i != matches.rend(); ++i) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*i));
  }
  return !matches.empty();
}

}  // namespace sekuvo::os
