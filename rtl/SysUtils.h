// Text, number and date helpers of the class library, for the patterns the system uses.
//
// Text is 8-bit; case rules are those of ASCII letters (the system's names and keys are
// ASCII). All functions are pure and may be called from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "os/System.h"

namespace sekuvo {

// One argument of Format: an integer or a text.
class FormatArg {
 public:
  FormatArg(int value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(unsigned value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(long value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(unsigned long value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(long long value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(unsigned long long value) : value_(static_cast<int64_t>(value)) {}
  FormatArg(const char* value) : value_(std::string(value)) {}
  FormatArg(std::string value) : value_(std::move(value)) {}
  FormatArg(std::string_view value) : value_(std::string(value)) {}
  const std::variant<int64_t, std::string>& Value() const { return value_; }

 private:
  std::variant<int64_t, std::string> value_;
};

// Delphi's Format for the specifiers the system uses: %s, %d, %u, %x/%X with width and
// precision ("%8.8X"), %% . EConvertError for a missing or mismatched argument.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);

// Delphi's FormatDateTime for the patterns "dd mmm yyyy hh:nn:ss", "ddmmyyyy", "hhnnss",
// "yyyymmdd hhnnss", "hh:nn:ss" and their parts: d dd mmm mm m yy yyyy h hh n nn s ss zzz and
// quoted literals. "mmm" is the short month name of the user's locale (LC_TIME).
std::string FormatDateTime(std::string_view pattern, const os::SystemTime& time);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Compare without case: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// True when `text` starts with `prefix`, without case.
bool StartsText(std::string_view prefix, std::string_view text);
std::string Trim(std::string_view text);
std::string IntToStr(int64_t value);
// Decimal (and $hex) integers; `fallback` when the text is not one.
int64_t StrToIntDef(std::string_view text, int64_t fallback);
// Replaces every occurrence of `from` by `to`.
std::string StringReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace sekuvo
