// One hive file's text: the REGEDIT4 document that Windows' registry editor exports.
//
// The document keeps every line of the file as it was read: comments, blank lines, malformed
// lines and the blocks of other roots are carried through a change untouched, and a change
// rewrites only the lines of the value it touches (or adds lines). Reading follows the editor's
// import rules: a value line belongs to the key block above it, a key named in several blocks
// gathers the values of all of them, and a value named twice takes the later data. A key exists
// when a block names it or a key below it. Paths are backslash-separated below the root, names
// compare without case (ASCII rules).
//
// A HiveFile has no tie to the file system; os/Registry.h reads, locks and replaces the file. An
// object is used by one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/Registry.h"

namespace sekuvo::os {

class HiveFile {
 public:
  // Parses `text`; `rootName` is the root the keys of this hive are written under
  // ("HKEY_CURRENT_USER"). Never fails: what cannot be read is kept but ignored.
  HiveFile(std::string rootName, std::string_view text);

  // The document as text, with the line breaks of the file read (CR LF for a new one).
  std::string Text() const;

  bool KeyExists(std::string_view keyPath) const;
  // Direct subkeys and values of a key in file order, spelled as first stored.
  std::vector<std::string> SubkeyNames(std::string_view keyPath) const;
  std::vector<std::string> ValueNames(std::string_view keyPath) const;
  // False when the key or the value is missing.
  bool QueryValue(std::string_view keyPath, std::string_view name, RegistryValue& value) const;

  // Adds a block for the key when it does not exist yet.
  void CreateKey(std::string_view keyPath);
  // False when the key is missing.
  bool SetValue(std::string_view keyPath, std::string_view name, const RegistryValue& value);
  // False when the key or the value is missing.
  bool DeleteValue(std::string_view keyPath, std::string_view name);

 private:
  using Path = std::vector<std::string>;

  // One logical line: a key header, a value (possibly over several continued lines) or
  // anything else, kept as its physical lines.
  struct Entry {
    enum class Kind { kOther, kHeader, kValue };
    Kind kind = Kind::kOther;
    std::vector<std::string> lines;
    bool ownRoot = false;  // a header naming a key of this hive's root
    Path keyPath;          // of such a header
    std::string name;      // values
    RegistryValue value;   // values
  };

  void Parse(std::string_view text);
  // Calls visit(headerIndex, entryIndex) for every value entry of the blocks naming `keyPath`.
  template <typename Visit>
  void ForEachValueOf(const Path& keyPath, Visit visit) const;
  std::vector<size_t> BlocksOf(const Path& keyPath) const;
  // The path spelled as the components that exist already are stored.
  Path StoredSpelling(const Path& keyPath) const;
  Entry MakeValueEntry(std::string_view name, const RegistryValue& value) const;
  // Appends a new block for `keyPath` and returns the index where its values go.
  size_t AppendBlock(const Path& keyPath);

  std::string rootName_;
  std::string lineBreak_ = "\r\n";
  std::vector<Entry> entries_;
};

}  // namespace sekuvo::os
