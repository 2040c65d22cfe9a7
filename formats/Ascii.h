// Small helpers for ASCII text: character classes, case, case-blind comparison, blanks at the
// ends, hexadecimal digits.
//
// The names, keys and numbers in the system's files and parameters are ASCII, so case and digit
// rules are those of ASCII alone, whatever the user's locale: bytes outside ASCII (the parts of
// UTF-8 characters) are never letters or digits and keep their case. All functions are pure. Any
// thread may call them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sekuvo::os {

// ---- Character classes and case ------------------------------------------------------------

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

inline std::string AsciiLowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

// ---- Comparison without case ---------------------------------------------------------------

// <0, 0 or >0 as `a` sorts before, with or after `b` when ASCII letters are taken as upper
// case; other bytes compare as unsigned values, and a text sorts after its own start.
constexpr int CompareAsciiText(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

constexpr bool SameAsciiText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareAsciiText(a, b) == 0;
}

constexpr bool StartsWithAsciiText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameAsciiText(text.substr(0, prefix.size()), prefix);
}

// ---- Blanks at the ends ----------------------------------------------------------------------

// Blanks are spaces and tabs, as between the fields of a line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Spaces, tabs, line breaks and every other control character, as the class library trims.
constexpr bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

template <typename Predicate>
constexpr std::string_view TrimLeftWhere(std::string_view text, Predicate drop) {
  size_t begin = 0;
  while (begin < text.size() && drop(text[begin])) ++begin;
  return text.substr(begin);
}

template <typename Predicate>
constexpr std::string_view TrimRightWhere(std::string_view text, Predicate drop) {
  size_t end = text.size();
  while (end > 0 && drop(text[end - 1])) --end;
  return text.substr(0, end);
}

constexpr std::string_view TrimLeftBlanks(std::string_view text) {
  return TrimLeftWhere(text, IsBlank);
}
constexpr std::string_view TrimRightBlanks(std::string_view text) {
  return TrimRightWhere(text, IsBlank);
}
constexpr std::string_view TrimBlanks(std::string_view text) {
  return TrimRightBlanks(TrimLeftBlanks(text));
}

constexpr std::string_view TrimSpaceAndControls(std::string_view text) {
  return TrimRightWhere(TrimLeftWhere(text, IsSpaceOrControl), IsSpaceOrControl);
}

// ---- Hexadecimal digits --------------------------------------------------------------------

// The value of a hexadecimal digit of either case, or -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

// True when every character of `text` is a hexadecimal digit (also for an empty text).
constexpr bool IsHexText(std::string_view text) {
  for (const char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

// The digit of the low four bits of `value`: "0"-"9", then "A"-"F" (or "a"-"f").
constexpr char UpperHexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }
constexpr char LowerHexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

}  // namespace sekuvo::os
