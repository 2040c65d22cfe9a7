#include "rtl/IniFiles.h"

#include <limits>
#include <optional>

#include "formats/Ascii.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// Blank lines are kept as empty strings, but a break at the very end adds no extra line:
// "a\r\nb\r\n" gives two lines, and Text() turns them back into the same characters.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is one break, not two: in "a\r\nb" end is 1 and the next line starts at 3.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// Control characters go as well as blanks. The cast keeps the bytes of non-ASCII characters, which
// are negative where char is signed, from being stripped too.
std::string_view TrimLeft(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  return text.substr(begin);
}

// A value in matching single or double quotes is read without them, as Windows does.
std::string Unquote(std::string value) {
  // Without the size check a lone quote would match itself as both ends and be taken for a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Only what reads back as the same section, key and value may be written: anything else would
// change other lines of the file or be lost on the next reading.
bool IsStorable(const std::string& section, const std::string& key, const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string::npos) return false;
  // A key starting with '[' or ';' would read back as a header or a comment. With '=' in it, key
  // "a=b" and value "c" would read back as key "a" with value "b=c".
  return !key.empty() && key.find('=') == std::string::npos && key.front() != '[' &&
         key.front() != ';';
}

}  // namespace

// ---- TCustomIniFile -----------------------------------------------------------------------

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& key,
                                int defaultValue) const {
  const int64_t value = StrToIntDef(ReadString(section, key, std::string()), defaultValue);
  // The number is checked while still 64 bits wide: 3000000000 does not fit an int and gives the
  // default, not a truncated value.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return defaultValue;
  }
  return static_cast<int>(value);
}

bool TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key,
                              bool defaultValue) const {
  // The default travels as 1 or 0, so text that is no integer, such as "yes", comes back as the
  // caller's default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const std::string& section) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& key) const {
  TStringList keys;
  ReadSection(section, keys);
  // The listed names are UTF-8, so the wanted name is converted before the search.
  return keys.IndexOf(os::TextAsUtf8(Trim(key))) >= 0;
}

// ---- TIniText -----------------------------------------------------------------------------

TIniText::TIniText(std::string_view bytes) {
  os::DecodedText decoded = os::DecodeText(bytes);
  lines_ = SplitLines(decoded.text);
  encoding_ = decoded.encoding;
  Index();
}

void TIniText::Index() {
  sections_.clear();
  firstSections_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = TrimLeft(lines_[i]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      if (!sections_.empty()) sections_.back().end = i;
      sections_.push_back(Section{Trim(line.substr(1, close - 1)), i, lines_.size(), {}, {}});
      firstSections_.try_emplace(os::AsciiUpperCase(sections_.back().name), sections_.size() - 1);
      continue;
    }
    const size_t separator = line.find('=');
    if (sections_.empty() || separator == std::string_view::npos) continue;
    std::string name = Trim(line.substr(0, separator));
    if (name.empty()) continue;
    Section& section = sections_.back();
    section.firstKeys.try_emplace(os::AsciiUpperCase(name), section.keys.size());
    section.keys.push_back(Key{std::move(name), i});
  }
}

// Names and values given by the program are read as the file's lines are: UTF-8, or code page
// 1252 for what is not UTF-8.
const TIniText::Section* TIniText::FindSection(std::string_view name) const {
  const auto found = firstSections_.find(os::AsciiUpperCase(os::TextAsUtf8(name)));
  return found == firstSections_.end() ? nullptr : &sections_[found->second];
}

const TIniText::Key* TIniText::FindKey(const Section& section, std::string_view name) {
  const auto found = section.firstKeys.find(os::AsciiUpperCase(os::TextAsUtf8(name)));
  return found == section.firstKeys.end() ? nullptr : &section.keys[found->second];
}

std::string TIniText::ValueAt(const Key& key) const {
  const std::string& line = lines_[key.line];
  // Indexed lines contain '=', so the search succeeds; "a=b=c" gives "b=c". Trimming comes before
  // unquoting, so blanks inside the quotes survive.
  return Unquote(Trim(std::string_view(line).substr(line.find('=') + 1)));
}

std::string TIniText::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  // A character that the ANSI code page lacks would be lost there; UTF-16 with its mark holds
  // every character and is what the Windows profile functions read next to ANSI.
  std::optional<std::string> bytes = os::EncodeText(text, encoding_);
  return bytes ? *bytes : *os::EncodeText(text, os::TextEncoding::kUtf16Le);
}

std::string TIniText::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const Section* found = FindSection(Trim(section));
  const Key* entry = found == nullptr ? nullptr : FindKey(*found, Trim(key));
  // The default stands in for a missing key only; a key with an empty value gives the empty text.
  return entry == nullptr ? defaultValue : ValueAt(*entry);
}

bool TIniText::WriteString(const std::string& section, const std::string& key,
                           const std::string& text) {
  const std::string sectionName = os::TextAsUtf8(Trim(section));
  const std::string keyName = os::TextAsUtf8(Trim(key));
  const std::string value = os::TextAsUtf8(text);
  // Checked before any line is touched, so a refused write leaves the text as it was.
  if (!IsStorable(sectionName, keyName, value)) return false;
  const Section* found = FindSection(sectionName);
  if (found == nullptr) {
    lines_.push_back("[" + sectionName + "]");
    lines_.push_back(keyName + "=" + value);
  } else if (const Key* entry = FindKey(*found, keyName)) {
    // The whole line is replaced but the file's spelling of the key is kept: writing "7" to
    // "width" turns "Width = 5" into "Width=7".
    lines_[entry->line] = entry->name + "=" + value;
  } else {
    const size_t after = found->keys.empty() ? found->header : found->keys.back().line;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), keyName + "=" + value);
  }
  Index();
  return true;
}

void TIniText::ReadSection(const std::string& section, TStringList& keys) const {
  keys.Clear();
  const Section* found = FindSection(Trim(section));
  if (found == nullptr) return;
  for (const Key& key : found->keys) {
    // Looking up a repeated name finds its first key, so later duplicates fail this address test
    // and are left out.
    if (FindKey(*found, key.name) == &key) keys.Add(key.name);
  }
}

void TIniText::ReadSections(TStringList& sections) const {
  sections.Clear();
  for (const Section& section : sections_) {
    if (FindSection(section.name) == &section) sections.Add(section.name);
  }
}

void TIniText::ReadSectionValues(const std::string& section, TStringList& values) const {
  values.Clear();
  const Section* found = FindSection(Trim(section));
  if (found == nullptr) return;
  for (const Key& key : found->keys) {
    if (FindKey(*found, key.name) == &key) values.Add(key.name + "=" + ValueAt(key));
  }
}

// The predicate gets the indexes as they were before any removal, because the kept lines move to a
// new vector; the caller's marks stay valid throughout.
template <typename Predicate>
void TIniText::RemoveLines(Predicate remove) {
  std::vector<std::string> kept;
  kept.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!remove(i)) kept.push_back(std::move(lines_[i]));
  }
  lines_ = std::move(kept);
  Index();
}

bool TIniText::EraseSection(const std::string& section) {
  const std::string name = os::TextAsUtf8(Trim(section));
  std::vector<bool> erased(lines_.size(), false);
  for (const Section& candidate : sections_) {
    if (!SameText(candidate.name, name)) continue;
    for (size_t line = candidate.header; line < candidate.end; ++line) erased[line] = true;
  }
  RemoveLines([&erased](size_t line) { return erased[line]; });
  return true;
}

bool TIniText::DeleteKey(const std::string& section, const std::string& key) {
  const Section* found = FindSection(Trim(section));
  // Nothing to delete counts as success, as it does for EraseSection.
  if (found == nullptr) return true;
  const std::string name = os::TextAsUtf8(Trim(key));
  std::vector<bool> erased(lines_.size(), false);
  for (const Key& entry : found->keys) {
    // Duplicates must go too, or the next one would become the key's value after the first is
    // removed.
    if (SameText(entry.name, name)) erased[entry.line] = true;
  }
  RemoveLines([&erased](size_t line) { return erased[line]; });
  return true;
}

// ---- TIniFile -----------------------------------------------------------------------------

TIniText TIniFile::Load() const {
  std::string data;
  // Any failure reads as an empty ini file here, whereas Modify tells a missing file from an
  // unreadable one.
  if (!os::ReadWholeFile(fileName_, data, kMaxFileSize)) return TIniText();
  return TIniText(data);
}

template <typename Change>
bool TIniFile::Modify(Change change) {
  std::string data;
  if (!os::ReadWholeFile(fileName_, data, kMaxFileSize)) {
    // Writing what could not be read would throw away everything else in the file.
    const uint32_t code = os::GetLastError();
    // A missing file counts as empty, so the first write creates it.
    if (code != os::kErrorFileNotFound) return false;
    data.clear();
  }
  TIniText text(data);
  // A refused change ends here, before anything reaches the disk.
  if (!change(text)) return false;
  const std::string changed = text.Text();
  // Skips the write when the bytes are equal, as after deleting an absent key. A file with lone LF
  // breaks differs from Text() and is rewritten with CR LF even then.
  if (changed == data) return true;
  return os::WriteFileAtomically(fileName_, changed);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  return Load().ReadString(section, key, defaultValue);
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  return Modify([&](TIniText& text) { return text.WriteString(section, key, value); });
}

void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
  Load().ReadSection(section, keys);
}

void TIniFile::ReadSections(TStringList& sections) const { Load().ReadSections(sections); }

void TIniFile::ReadSectionValues(const std::string& section, TStringList& values) const {
  Load().ReadSectionValues(section, values);
}

bool TIniFile::EraseSection(const std::string& section) {
  return Modify([&](TIniText& text) { return text.EraseSection(section); });
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  return Modify([&](TIniText& text) { return text.DeleteKey(section, key); });
}

}  // namespace sekuvo
