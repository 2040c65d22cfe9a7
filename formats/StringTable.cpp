#include "formats/StringTable.h"

#include "formats/Ascii.h"
#include "formats/Unicode.h"

namespace sekuvo::os {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
bool IsLetter(char c) { return IsAsciiLetter(c) || c == '_'; }
bool IsIdentifierChar(char c) { return IsLetter(c) || IsAsciiDigit(c); }

bool Unescape(std::string_view raw, std::string& text, std::string& error) {
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    if (++i == raw.size()) {
      error = "the text ends in a lone backslash";
      return false;
    }
    switch (raw[i]) {
      case 'r':
        text += '\r';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case '\\':
        text += '\\';
        break;
      case 'x': {
        const int high = i + 1 < raw.size() ? HexDigitValue(raw[i + 1]) : -1;
        const int low = i + 2 < raw.size() ? HexDigitValue(raw[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x needs two hexadecimal digits";
          return false;
        }
        text += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + raw[i];
        return false;
    }
  }
  return true;
}

// Splits the part before '=' into the entry's number and identifier, or its window-text key.
bool ParseKey(std::string_view head, StringTableEntry& entry, std::string& error) {
  if (head.empty()) {
    error = "a text needs a number or a window-text key before '='";
    return false;
  }
  if (IsAsciiDigit(head[0])) {
    size_t pos = 0;
    uint64_t number = 0;
    while (pos < head.size() && IsAsciiDigit(head[pos])) {
      number = number * 10 + static_cast<uint64_t>(head[pos] - '0');
      if (number > StringTable::kMaxNumber) {
        error = "the number is greater than 65535";
        return false;
      }
      ++pos;
    }
    entry.number = static_cast<uint32_t>(number);
    const std::string_view identifier = TrimBlanks(head.substr(pos));
    if (pos < head.size() && !IsBlank(head[pos])) {
      error = "the number must be followed by a blank, an identifier or '='";
      return false;
    }
    if (!identifier.empty()) {
      if (!IsLetter(identifier[0])) {
        error = "an identifier starts with a letter or '_'";
        return false;
      }
      for (char c : identifier) {
        if (!IsIdentifierChar(c)) {
          error = "an identifier holds only letters, digits and '_'";
          return false;
        }
      }
    }
    entry.identifier = identifier;
    return true;
  }
  bool hasDot = false;
  for (char c : head) {
    hasDot = hasDot || c == '.';
    if (!IsIdentifierChar(c) && c != '.') {
      error = "a window-text key holds only letters, digits, '_' and '.'";
      return false;
    }
  }
  if (!IsLetter(head[0]) || !hasDot) {
    error = "a text needs a number, or a window-text key with a '.' such as TMainForm.Caption";
    return false;
  }
  entry.key = head;
  return true;
}

bool ParseLine(std::string_view line, StringTableEntry& entry, std::string& error) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    error = "'=' is missing";
    return false;
  }
  if (!ParseKey(TrimBlanks(line.substr(0, equals)), entry, error)) return false;
  if (!Unescape(TrimBlanks(line.substr(equals + 1)), entry.text, error)) return false;
  return true;
}

}  // namespace

bool StringTable::Parse(std::string_view source, std::string& error) {
  if (source.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    source.remove_prefix(kByteOrderMark.size());
  }
  std::vector<StringTableEntry> added;
  std::set<uint32_t> numbers;
  std::set<std::string, std::less<>> keys;
  std::set<std::string, std::less<>> identifiers;
  const auto fail = [&error](int line, const std::string& message) {
    error = "line " + std::to_string(line) + ": " + message;
    return false;
  };

  int lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content[0] == '#') continue;

    StringTableEntry entry;
    entry.line = lineNumber;
    std::string message;
    if (!ParseLine(content, entry, message)) return fail(lineNumber, message);
    if (!IsValidUtf8(entry.text)) return fail(lineNumber, "the text is not UTF-8");

    if (entry.IsNumbered()) {
      if (byNumber_.count(entry.number) != 0 || !numbers.insert(entry.number).second) {
        return fail(lineNumber, "the number " + std::to_string(entry.number) + " is used twice");
      }
    } else if (std::string upper = AsciiUpperCase(entry.key);
               byKey_.count(upper) != 0 || !keys.insert(std::move(upper)).second) {
      return fail(lineNumber, "the key " + entry.key + " is used twice");
    }
    if (!entry.identifier.empty() && (identifiers_.count(entry.identifier) != 0 ||
                                      !identifiers.insert(entry.identifier).second)) {
      return fail(lineNumber, "the identifier " + entry.identifier + " is used twice");
    }
    added.push_back(std::move(entry));
  }

  for (StringTableEntry& entry : added) {
    const size_t index = entries_.size();
    if (entry.IsNumbered()) {
      byNumber_.emplace(entry.number, index);
    } else {
      byKey_.emplace(AsciiUpperCase(entry.key), index);
    }
    if (!entry.identifier.empty()) identifiers_.insert(entry.identifier);
    entries_.push_back(std::move(entry));
  }
  return true;
}

std::optional<std::string_view> StringTable::Find(uint32_t number) const {
  const auto found = byNumber_.find(number);
  if (found == byNumber_.end()) return std::nullopt;
  return entries_[found->second].text;
}

std::optional<std::string_view> StringTable::FindWindowText(std::string_view key) const {
  const auto found = byKey_.find(AsciiUpperCase(key));
  if (found == byKey_.end()) return std::nullopt;
  return entries_[found->second].text;
}

}  // namespace sekuvo::os
