// Ini files with the private-profile rules of Windows.
//
// Sections and keys compare without case (ASCII), and names are taken without surrounding
// blanks. A section is "[name]" (text after the closing bracket is ignored); a key is
// "name=value" inside a section; a line starting with ";" is a comment. Values are read without
// surrounding blanks and without one pair of surrounding quotes ('...' or "..."). When a name
// occurs more than once, the first section and, inside it, the first key of that name count.
// Lines before the first section, and lines that are neither section, key, comment nor blank,
// are ignored on reading and kept on writing. Every line not touched by a write stays as it was;
// lines are written with CR LF.
//
// A file is read in the encodings the Windows profile functions read: UTF-16 of either byte
// order behind its mark, UTF-8 (with or without its mark), and the ANSI code page 1252 for a
// file without a mark that is not well-formed UTF-8 (formats/Unicode.h). It is written back in the
// encoding it had; an ANSI file that gains a character outside code page 1252 (or whose bytes
// would then happen to form UTF-8 and read as other text) is written in UTF-16 (little-endian,
// with its mark) instead, which those functions read back unchanged. A new or empty file is
// written in UTF-8 without a mark. Names and values given that are not UTF-8 are taken as code
// page 1252, as the file's own lines are.
//
// TIniText holds the text of one ini file in memory. TIniFile reads its file for every
// operation and writes the whole file again, atomically, for every change, so it always sees
// what other writers left. Neither class throws for a missing or unreadable file: reading gives
// the defaults, writing reports false. An object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/Unicode.h"
#include "rtl/Classes.h"

namespace sekuvo {

// The operations every ini file offers; numbers and switches are stored as decimal text.
class TCustomIniFile : public TObject {
 public:
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const = 0;
  // False when the file cannot be written, or when a name or the value cannot be stored as one
  // line (a line break anywhere, "=" in a key, "]" in a section, an empty key).
  virtual bool WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
  // The key names of a section, each once, as written in the file.
  virtual void ReadSection(const std::string& section, TStringList& keys) const = 0;
  // The section names, each once, in file order.
  virtual void ReadSections(TStringList& sections) const = 0;
  // name=value for each key of a section, with the value as ReadString gives it.
  virtual void ReadSectionValues(const std::string& section, TStringList& values) const = 0;
  // Removes every section of that name with all its lines; false when the change could not be
  // stored.
  virtual bool EraseSection(const std::string& section) = 0;
  // Removes every line of the key in its section; false when the change could not be stored.
  virtual bool DeleteKey(const std::string& section, const std::string& key) = 0;

  // Decimal or hexadecimal ("0x1F", "$1F") integers; `defaultValue` for any other text.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  // A number other than 0 is true; written as "1" or "0".
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  // True when the section has at least one key, as in the class library.
  bool SectionExists(const std::string& section) const;
  // True when the key is present, even with an empty value.
  bool ValueExists(const std::string& section, const std::string& key) const;
};

// The lines of one ini file in memory.
class TIniText : public TCustomIniFile {
 public:
  TIniText() = default;
  // The bytes of an ini file, in any of the encodings above; lines end at CR LF, LF or CR.
  explicit TIniText(std::string_view bytes);

  // The bytes of the file: the lines, each followed by CR LF, in the file's encoding.
  std::string Text() const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override;
  bool WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  void ReadSection(const std::string& section, TStringList& keys) const override;
  void ReadSections(TStringList& sections) const override;
  void ReadSectionValues(const std::string& section, TStringList& values) const override;
  bool EraseSection(const std::string& section) override;
  bool DeleteKey(const std::string& section, const std::string& key) override;

 private:
  struct Key {
    std::string name;
    size_t line;
  };
  // Names are looked up by their upper-case form, which holds the first of each name, so that
  // listing a section of many keys takes time in proportion to its keys.
  using NameIndex = std::unordered_map<std::string, size_t>;
  struct Section {
    std::string name;
    size_t header;  // the line of "[name]"
    size_t end;     // the line after the last one of the section
    std::vector<Key> keys;
    NameIndex firstKeys;  // into keys
  };

  void Index();
  const Section* FindSection(std::string_view name) const;
  static const Key* FindKey(const Section& section, std::string_view name);
  std::string ValueAt(const Key& key) const;
  // Drops the lines whose index `remove` accepts, then indexes the rest again.
  template <typename Predicate>
  void RemoveLines(Predicate remove);

  std::vector<std::string> lines_;  // UTF-8
  std::vector<Section> sections_;
  NameIndex firstSections_;  // into sections_
  os::TextEncoding encoding_ = os::TextEncoding::kUtf8;
};

// An ini file on disk. Every change replaces the file atomically, so a failed write leaves the
// old file whole; a file that exists but cannot be read is never written.
class TIniFile : public TCustomIniFile {
 public:
  // Ini files are small: a larger file is not one, and is neither read nor rewritten.
  static constexpr uint64_t kMaxFileSize = uint64_t{16} << 20;

  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override;
  bool WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  void ReadSection(const std::string& section, TStringList& keys) const override;
  void ReadSections(TStringList& sections) const override;
  void ReadSectionValues(const std::string& section, TStringList& values) const override;
  bool EraseSection(const std::string& section) override;
  bool DeleteKey(const std::string& section, const std::string& key) override;

 private:
  TIniText Load() const;
  // Reads the file, applies `change` and writes the result back when the change succeeded.
  template <typename Change>
  bool Modify(Change change);

  std::string fileName_;
};

}  // namespace sekuvo
