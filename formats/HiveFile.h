// One hive file's text: the document that Windows' registry editor exports, in either of its
// forms: REGEDIT4 (ANSI text) or "Windows Registry Editor Version 5.00" (UTF-16 with its mark,
// as `regedit /E` and `reg export` write it).
//
// The document keeps every line of the file as it was read: comments, blank lines, malformed
// lines and the blocks of other roots are carried through a change untouched, and a change
// rewrites only the lines of the value it touches (or adds lines). Reading follows the editor's
// import rules: a value line belongs to the key block above it, a key named in several blocks
// gathers the values of all of them, and a value named twice takes the later data. A key exists
// when a block names it or a key below it. Paths are backslash-separated below the root, names
// compare without case (ASCII rules).
//
// A file is written back in the form it was read in. REGEDIT4 is ANSI text: it is written in
// code page 1252, also when it was read as UTF-8 (as earlier versions of this program wrote it);
// when a text in it has a character outside that code page (or bytes there that would read back
// as UTF-8), the whole file is written in the version 5 form instead, which holds every
// character and which the editor imports as well. A new hive is REGEDIT4. A text value given
// that is not UTF-8 is taken as code page 1252. Lines keep the line breaks of the file read (CR LF
// for a new one).
//
// A HiveFile has no tie to the file system; os/Registry.h reads, locks and replaces the file. An
// object is used by one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/HiveLines.h"
#include "formats/RegistryValue.h"
#include "formats/Unicode.h"

namespace sekuvo::os {

class HiveFile {
 public:
  // Parses the bytes of a hive file; `rootName` is the root the keys of this hive are written
  // under ("HKEY_CURRENT_USER"). Never fails: what cannot be read is kept but ignored.
  HiveFile(std::string rootName, std::string_view bytes);

  // The bytes of the document's file, in the form described above.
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
  using Path = HiveKeyPath;

  // One logical line: a key header, a value (possibly over several continued lines) or
  // anything else, kept as its physical lines (UTF-8).
  struct Entry {
    enum class Kind { kOther, kHeader, kValue };
    Kind kind = Kind::kOther;
    std::vector<std::string> lines;
    bool ownRoot = false;           // a header naming a key of this hive's root
    Path keyPath;                   // of such a header
    std::string name;               // values
    RegistryValue value;            // values, texts in UTF-8
    HexText held = HexText::kNone;  // how the lines hold a text value written in hex
  };

  void Parse(std::string_view bytes);
  // The document's lines (UTF-8) joined with its line breaks, made for one form: its version
  // line and the text values in hex held as that form holds them. Nothing when such a text has
  // a character that REGEDIT4's code page lacks.
  std::optional<std::string> Render(bool version5) const;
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
  TextEncoding encoding_ = TextEncoding::kAnsi;
  bool version5_ = false;  // the first line names the version 5 form
};

}  // namespace sekuvo::os
