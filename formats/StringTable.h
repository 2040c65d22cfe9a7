// Numbered texts from a plain UTF-8 text file: the source of the program's string table and the
// form of a language module.
//
// The build compiles the files resources/strings/*.txt into the program's own table; a language
// module beside the program is read in the same form at run time and replaces those texts. A
// StringTable owns copies of its texts. Parsing needs nothing but the text, so the build's
// resource compiler uses it as well. One table is used by one thread at a time; a table that is
// no longer changed may be read from several threads.
//
// The format, line by line:
//
//   # Texts of the task                      a comment: '#' as the first character that is not
//                                            a blank; blank lines are ignored too
//   65168 STitle = Beveiligen en verzenden   a numbered text with its identifier
//   65168 = Secure and send                  a numbered text without identifier
//   TMainForm.SendButton.Caption = &Send     a window text, named by a dotted key
//
// - A numbered text starts with a decimal number from 0 to 65535. The identifier after it is
//   optional (the program's own table requires it); it starts with a letter or '_' and holds
//   letters, digits and '_'. Code refers to the text by the constant k<identifier>.
// - A window text starts with a key of letters, digits, '_' and '.', holding at least one '.'
//   and starting with a letter or '_'. Keys are compared without case.
// - The text is everything after the first '=', with blanks and tabs removed at both ends. The
//   escapes \r, \n, \t, \\ and \xHH (two hexadecimal digits, one byte) stand for a carriage
//   return, a line feed, a tab, a backslash and any byte; a blank that belongs at either end of a
//   text is written \x20. A backslash before any other character is an error.
// - Lines may end in LF or CR LF; a UTF-8 byte-order mark at the start is skipped. Each text
//   must be UTF-8, also after its escapes.
// - A number, an identifier or a window-text key occurs only once in a table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sekuvo::os {

struct StringTableEntry {
  // The text's number; meaningful when `key` is empty.
  uint32_t number = 0;
  // The identifier of a numbered text; empty when it has none.
  std::string identifier;
  // The dotted key of a window text; empty for a numbered text.
  std::string key;
  std::string text;
  // The line of the source the entry came from, counted from 1.
  int line = 0;

  bool IsNumbered() const { return key.empty(); }
};

class StringTable {
 public:
  inline static constexpr uint32_t kMaxNumber = 65535;

  // Adds the entries of `source`. On the first fault nothing is added, the result is false and
  // `error` says what is wrong, starting with "line <n>: ". A number, identifier or key that is
  // already in the table is a fault as well.
  bool Parse(std::string_view source, std::string& error);

  // Entries in the order they were added.
  const std::vector<StringTableEntry>& Entries() const { return entries_; }

  std::optional<std::string_view> Find(uint32_t number) const;
  std::optional<std::string_view> FindWindowText(std::string_view key) const;

 private:
  std::vector<StringTableEntry> entries_;
  // Positions in entries_ by number and by upper-case window-text key; identifiers in use.
  std::map<uint32_t, size_t> byNumber_;
  std::map<std::string, size_t, std::less<>> byKey_;
  std::set<std::string, std::less<>> identifiers_;
};

}  // namespace sekuvo::os
