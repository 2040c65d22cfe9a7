// The lines of a hive file, one at a time: key headers, value names, the data forms and how a
// value is written, and the key paths and names they hold. HiveFile (formats/HiveFile.h) builds the
// document from them.
//
// Texts inside the data of a text value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ written as hex
// bytes) are held in the bytes of the file's form: the ANSI code page in a REGEDIT4 file,
// UTF-16 little-endian in a "Windows Registry Editor Version 5.00" one. Inside the program such
// data is UTF-8, like every other text.
//
// Pure functions without state; any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/RegistryValue.h"

namespace sekuvo::os {

// A key's path below its root, one name per component.
using HiveKeyPath = std::vector<std::string>;

// Key and value names compare without case (ASCII letters).
bool SameHiveName(std::string_view a, std::string_view b);
// "a\b\c" as its components; empty components are dropped.
HiveKeyPath SplitHiveKeyPath(std::string_view path);
// True when `path` is `prefix` or lies below it.
bool IsHivePathPrefix(const HiveKeyPath& prefix, const HiveKeyPath& path);
bool SameHivePath(const HiveKeyPath& a, const HiveKeyPath& b);

// The version line of each form.
constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";

// The key path of a header line [ROOT\path] when ROOT is `rootName`.
std::optional<HiveKeyPath> ParseHiveHeader(std::string_view line, std::string_view rootName);

// The value name at the start of a line ("Name", or @ for the default value, stored as the
// empty name) and the position after the "=" that follows it.
std::optional<size_t> ParseHiveValueName(std::string_view line, std::string& name);

// True when the data after "=" is a hex form, which may go on over lines ending in a backslash.
bool IsHexData(std::string_view data);
// True when a line can continue hex data: it starts (after blanks) with a hexadecimal digit.
bool ContinuesHexData(std::string_view line);

// The data after "=" ("text", dword:0000000a, hex:01,02 or hex(N):01,02) with its bytes as they
// stand in the file.
std::optional<RegistryValue> ParseHiveData(std::string_view data);

// How the bytes of a text value written in hex hold its text.
enum class HexText {
  kNone,   // not a text value in hex form: the bytes are the value's own
  kAnsi,   // code page 1252 (REGEDIT4); ASCII bytes count as this
  kUtf8,   // UTF-8, as earlier versions of this program wrote REGEDIT4 files
  kUtf16,  // UTF-16 little-endian (version 5)
};

// True for the types whose data is text.
bool IsTextType(uint32_t type);

// The text (UTF-8) of a text value's file bytes in a file of the given form, and how the bytes
// held it. In a REGEDIT4 file, bytes that are well-formed UTF-8 are taken as UTF-8 (files of
// earlier versions), others as code page 1252; in a version 5 file they are UTF-16, unless
// their count is odd, when they are no text and stay as they are (kNone).
std::string HexTextOfBytes(std::string_view bytes, bool version5, HexText& held);

// A value as the lines of a file, and how the bytes of its data hold its text.
struct HiveValueLines {
  std::vector<std::string> lines;
  HexText held = HexText::kNone;
};

// The lines of a value, `"Name"=data` (or `@=data` for the empty name), continued over several
// lines when long. A text that fits between quotes is written so; another text value is written
// in hex with its text held as `textForm` says. Nothing when that is kAnsi and the text has a
// character outside code page 1252.
std::optional<HiveValueLines> WriteHiveValue(std::string_view name, const RegistryValue& value,
                                             HexText textForm);

// The lines of a text without their line breaks; carriage returns at a line's end go too.
std::vector<std::string_view> SplitHiveLines(std::string_view text);

// A line of blanks only, or none.
bool IsBlankHiveLine(std::string_view line);

}  // namespace sekuvo::os
