/*
 * Holds a registry hive's text as a list of entries, each with its original lines and, for headers
 * and values, what they mean. Parse fills the list; lookups scan it in file order, a value
 * belonging to the nearest header above it. Edits replace, insert or erase entries and leave the
 * others' lines as they were. Render joins the lines again, rewriting just those whose hex text
 * has the wrong form for the version wanted, and Text picks that version and encodes the result.
 */
#include "formats/HiveFile.h"

#include <algorithm>
#include <unordered_set>

#include "formats/Ascii.h"

namespace sekuvo::os {
namespace {

HexText TextFormOf(bool version5) { return version5 ? HexText::kUtf16 : HexText::kAnsi; }

// The names met so far, in upper case (names compare without case), so that listing a key of
// many subkeys or values takes time in proportion to them.
using NameSet = std::unordered_set<std::string>;

bool IsVersionLine(std::string_view line) {
  line = TrimLeftBlanks(line);
  return SameHiveName(line, kRegedit4Header) || SameHiveName(line, kVersion5Header);
}

}  // namespace

HiveFile::HiveFile(std::string rootName, std::string_view bytes) : rootName_(std::move(rootName)) {
  Parse(bytes);
}

// Lines that are neither a header nor a readable value still become entries, so that Render gives
// them back unchanged.
void HiveFile::Parse(std::string_view bytes) {
  DecodedText decoded = DecodeText(bytes);
  encoding_ = decoded.encoding;
  const std::string_view text = decoded.text;
  // The first break alone decides: if it is a bare "\n", lineBreak_ changes to that, otherwise it
  // keeps its initial value.
  size_t firstBreak = text.find('\n');
  if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r')) {
    lineBreak_ = "\n";
  }
  const std::vector<std::string_view> lines = SplitHiveLines(text);
  // Must be settled before the loop, which reads hex text by it. A text that is empty or has no
  // version line counts as REGEDIT4.
  version5_ = !lines.empty() && SameHiveName(TrimLeftBlanks(lines[0]), kVersion5Header);
  for (size_t i = 0; i < lines.size(); ++i) {
    Entry entry;
    entry.lines.emplace_back(lines[i]);
    std::string_view line = TrimLeftBlanks(lines[i]);
    if (line.starts_with('[')) {
      entry.kind = Entry::Kind::kHeader;
      // A header outside rootName_ stays a header without ownRoot: it ends the block before it,
      // and its values are never found.
      if (std::optional<Path> keyPath = ParseHiveHeader(line, rootName_)) {
        entry.ownRoot = true;
        entry.keyPath = std::move(*keyPath);
      }
    } else if (std::optional<size_t> dataStart = ParseHiveValueName(line, entry.name)) {
      std::string logical(line);
      // Hex data may go on over lines that end in a backslash; continued lines start with hex.
      const bool hex = IsHexData(line.substr(*dataStart));
      if (hex) {
        while (TrimRightBlanks(logical).ends_with('\\') && i + 1 < lines.size() &&
               ContinuesHexData(lines[i + 1])) {
          // Drops the backslash and any blanks after it, then joins the next line: `"a"=hex:01,\`
          // and `  02` give `"a"=hex:01,02`. Only the tail changes, so dataStart still fits. The
          // raw lines go into the same entry, to be written or erased together.
          logical.resize(TrimRightBlanks(logical).size() - 1);
          logical += TrimLeftBlanks(lines[++i]);
          entry.lines.emplace_back(lines[i]);
        }
      }
      // Data that cannot be read leaves the kind unset, so lookups pass over the entry while its
      // lines are kept.
      if (std::optional<RegistryValue> value =
              ParseHiveData(std::string_view(logical).substr(*dataStart))) {
        entry.kind = Entry::Kind::kValue;
        entry.value = std::move(*value);
        if (hex && IsTextType(entry.value.type)) {
          entry.value.data = HexTextOfBytes(entry.value.data, version5_, entry.held);
        }
      }
    }
    entries_.push_back(std::move(entry));
  }
}

// Gives nothing when a value cannot be written in the form asked for.
std::optional<std::string> HiveFile::Render(bool version5) const {
  const HexText textForm = TextFormOf(version5);
  const std::string versionLine(version5 ? kVersion5Header : kRegedit4Header);
  std::string text;
  auto add = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) text += line + lineBreak_;
  };
  const bool changesForm = version5 != version5_;
  const bool hasVersionLine = !entries_.empty() && IsVersionLine(entries_.front().lines.front());
  // A file without its version line gains the one of its new form.
  if (changesForm && !hasVersionLine) add({versionLine, ""});
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (i == 0 && changesForm && hasVersionLine) {
      // Only the version line is swapped; the entries after it go through the checks below.
      add({versionLine});
    } else if (entry.held != HexText::kNone && entry.held != textForm) {
      std::optional<HiveValueLines> made = WriteHiveValue(entry.name, entry.value, textForm);
      if (!made) return std::nullopt;
      add(made->lines);
    } else {
      add(entry.lines);
    }
  }
  return text;
}

// Changes no state: a REGEDIT4 file that has to go out as version 5 is tried as REGEDIT4 again at
// the next call, and returns to it once the text that did not fit is gone.
std::string HiveFile::Text() const {
  if (!version5_) {
    // REGEDIT4 is ANSI text, whatever the encoding it was read in.
    std::optional<std::string> text = Render(false);
    // Fails either because Render could not write a value or because some other character, such as
    // one in a key name, is outside the code page.
    std::optional<std::string> bytes = text ? EncodeText(*text, TextEncoding::kAnsi) : std::nullopt;
    if (bytes) return *bytes;
  }
  // The version 5 form keeps the encoding it was read in when that holds every character; a
  // REGEDIT4 file that became one is UTF-16 little-endian with its mark, as the editor writes it.
  const std::string text = *Render(true);
  std::optional<std::string> bytes =
      EncodeText(text, version5_ ? encoding_ : TextEncoding::kUtf16Le);
  return bytes ? *bytes : *EncodeText(text, TextEncoding::kUtf16Le);
}

// Visits the indices in ascending order, over every block of the key if it has several. Values
// above the first header belong to no key.
template <typename Visit>
void HiveFile::ForEachValueOf(const Path& keyPath, Visit visit) const {
  bool inBlock = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind == Entry::Kind::kHeader) {
      inBlock = entry.ownRoot && SameHivePath(entry.keyPath, keyPath);
    } else if (inBlock && entry.kind == Entry::Kind::kValue) {
      visit(i);
    }
  }
}

std::vector<size_t> HiveFile::BlocksOf(const Path& keyPath) const {
  std::vector<size_t> blocks;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind == Entry::Kind::kHeader && entry.ownRoot &&
        SameHivePath(entry.keyPath, keyPath)) {
      blocks.push_back(i);
    }
  }
  return blocks;
}

// A key also exists when only a deeper one has a header: `[root\A\B]` makes A exist. The root, an
// empty path, always does.
bool HiveFile::KeyExists(std::string_view keyPath) const {
  Path path = SplitHiveKeyPath(keyPath);
  return path.empty() || std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
           return entry.ownRoot && IsHivePathPrefix(path, entry.keyPath);
         });
}

std::vector<std::string> HiveFile::SubkeyNames(std::string_view keyPath) const {
  Path path = SplitHiveKeyPath(keyPath);
  std::vector<std::string> names;
  NameSet seen;
  for (const Entry& entry : entries_) {
    if (!entry.ownRoot || entry.keyPath.size() <= path.size() ||
        !IsHivePathPrefix(path, entry.keyPath)) {
      continue;
    }
    // The component just below the path: for path A, the header `[root\A\B\C]` gives B, even if B
    // has no header of its own. The first spelling met is the one listed.
    const std::string& name = entry.keyPath[path.size()];
    if (seen.insert(AsciiUpperCase(name)).second) names.push_back(name);
  }
  return names;
}

std::vector<std::string> HiveFile::ValueNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  NameSet seen;
  ForEachValueOf(SplitHiveKeyPath(keyPath), [&](size_t i) {
    const std::string& name = entries_[i].name;
    if (seen.insert(AsciiUpperCase(name)).second) names.push_back(name);
  });
  return names;
}

// With duplicates the last one in the file wins; `value` is left untouched when none is found.
bool HiveFile::QueryValue(std::string_view keyPath, std::string_view name,
                          RegistryValue& value) const {
  bool found = false;
  ForEachValueOf(SplitHiveKeyPath(keyPath), [&](size_t i) {
    if (SameHiveName(entries_[i].name, name)) {
      value = entries_[i].value;
      found = true;
    }
  });
  return found;
}

// Takes each component in the spelling the file already uses: with `Software\Zebhuis` stored,
// `software\zebhuis\New` becomes `Software\Zebhuis\New`. Components not found stay as given.
HiveFile::Path HiveFile::StoredSpelling(const Path& keyPath) const {
  Path stored;
  for (const std::string& component : keyPath) {
    std::string parent;
    for (const std::string& known : stored) parent += known + '\\';
    std::vector<std::string> siblings = SubkeyNames(parent);
    auto match = std::find_if(siblings.begin(), siblings.end(), [&](const std::string& known) {
      return SameHiveName(known, component);
    });
    stored.push_back(match == siblings.end() ? component : *match);
  }
  return stored;
}

HiveFile::Entry HiveFile::MakeValueEntry(std::string_view name, const RegistryValue& given) const {
  // Texts are UTF-8 inside the program; one that is not is taken as code page 1252.
  RegistryValue value = given;
  if (IsTextType(value.type)) value.data = TextAsUtf8(value.data);
  Entry entry;
  entry.kind = Entry::Kind::kValue;
  entry.name = name;
  entry.value = value;
  // A text that REGEDIT4's code page cannot hold is written as UTF-8 for now: the file as a whole
  // then changes to the version 5 form, and the value is written anew for it (Render).
  std::optional<HiveValueLines> made = WriteHiveValue(name, value, TextFormOf(version5_));
  if (!made) made = WriteHiveValue(name, value, HexText::kUtf8);
  entry.lines = std::move(made->lines);
  entry.held = made->held;
  return entry;
}

// Returns the index of the blank line after the new header, where a first value is to be inserted.
// In an empty hive the entries become version line, blank, header, blank, and the result is 3.
size_t HiveFile::AppendBlock(const Path& keyPath) {
  auto plainLine = [](std::string line) {
    Entry entry;
    entry.lines = {std::move(line)};
    return entry;
  };
  if (entries_.empty()) {
    // REGEDIT4 fits here, since a list without entries comes from a text without lines, for which
    // version5_ is false.
    entries_.push_back(plainLine(std::string(kRegedit4Header)));
    entries_.push_back(plainLine(""));
  } else if (!IsBlankHiveLine(entries_.back().lines.back())) {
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
  if (!KeyExists(keyPath)) AppendBlock(StoredSpelling(SplitHiveKeyPath(keyPath)));
}

bool HiveFile::SetValue(std::string_view keyPath, std::string_view name,
                        const RegistryValue& value) {
  if (!KeyExists(keyPath)) return false;
  Path path = SplitHiveKeyPath(keyPath);
  std::optional<size_t> current;
  ForEachValueOf(path, [&](size_t i) {
    // Keeps the last match, the one QueryValue reports; changing an earlier duplicate would have
    // no visible effect.
    if (SameHiveName(entries_[i].name, name)) current = i;
  });
  if (current) {
    // The name keeps the file's spelling, not the caller's.
    entries_[*current] = MakeValueEntry(entries_[*current].name, value);
    return true;
  }
  std::vector<size_t> blocks = BlocksOf(path);
  size_t insertAt;
  // The key exists only through a deeper header, or is the root, so it needs a block of its own
  // first.
  if (blocks.empty()) {
    insertAt = AppendBlock(StoredSpelling(path));
  } else {
    size_t blockEnd = blocks.back() + 1;
    while (blockEnd < entries_.size() && entries_[blockEnd].kind != Entry::Kind::kHeader) {
      ++blockEnd;
    }
    insertAt = blockEnd;
    // Steps back over the blank lines that part this block from the next, but not past the header.
    // With the header at 2, a value at 3, a blank at 4 and the next header at 5, the new value
    // goes in at 4.
    while (insertAt > blocks.back() + 1 && entries_[insertAt - 1].kind == Entry::Kind::kOther &&
           IsBlankHiveLine(entries_[insertAt - 1].lines.back())) {
      --insertAt;
    }
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  MakeValueEntry(name, value));
  return true;
}

// Erases every duplicate, as an earlier one left behind would come back as the current value.
bool HiveFile::DeleteValue(std::string_view keyPath, std::string_view name) {
  std::vector<size_t> matches;
  ForEachValueOf(SplitHiveKeyPath(keyPath), [&](size_t i) {
    if (SameHiveName(entries_[i].name, name)) matches.push_back(i);
  });
  // From the back, so that the indices still to be erased stay valid.
  for (auto i = matches.rbegin(); i != matches.rend(); ++i) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*i));
  }
  return !matches.empty();
}

}  // namespace sekuvo::os
