#include "rtl/SysUtils.h"

#include <charconv>
#include <ctime>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "formats/Ascii.h"
#include "rtl/Exception.h"

namespace sekuvo {
namespace {

using os::AsciiUpper;
using os::IsAsciiDigit;

// ---- Format -------------------------------------------------------------------------------

struct FormatSpec {
  bool leftJustify = false;
  size_t width = 0;
  bool hasPrecision = false;
  // For text this is the greatest length, for integers the least number of digits. hasPrecision is
  // kept apart because "%.0s" must give empty text, while "%s" gives all of it.
  size_t precision = 0;
  char type = 0;
};

[[noreturn]] void ThrowFormatError(std::string_view pattern) {
  throw EConvertError("Format '" + std::string(pattern) +
                      "' invalid or incompatible with argument");
}

// Advances i past the digits and returns 0 when there are none, so callers can use it for optional
// numbers.
size_t ReadNumber(std::string_view pattern, size_t& i) {
  size_t value = 0;
  while (i < pattern.size() && IsAsciiDigit(pattern[i])) {
    value = value * 10 + static_cast<size_t>(pattern[i] - '0');
    // Checking after every digit keeps the value far from overflow and bounds the padding a
    // pattern can ask for to 65535 characters.
    if (value > 0xFFFF) ThrowFormatError(pattern);
    ++i;
  }
  return value;
}

// Negative integers shown unsigned take the width of the class library's 32-bit Integer when
// they fit in it ("%x" of -1 is "FFFFFFFF"), else all 64 bits.
uint64_t AsUnsigned(int64_t value) {
  if (value < 0 && value >= std::numeric_limits<int32_t>::min()) {
    return static_cast<uint32_t>(static_cast<int32_t>(value));
  }
  // Values below the 32-bit range keep all 64 bits: -2147483649 shows as "FFFFFFFF7FFFFFFF" with
  // "%x".
  return static_cast<uint64_t>(value);
}

std::string Digits(uint64_t value, int base) {
  // The longest result here is the 20 decimal digits of the largest uint64_t, so the conversion
  // always fits.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  std::string text(buffer, result.ptr);
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

std::string FormatInteger(const FormatSpec& spec, int64_t value) {
  bool negative = false;
  std::string digits;
  switch (spec.type) {
    case 'D':
      negative = value < 0;
      // The magnitude is formed in unsigned arithmetic because the smallest int64_t has no
      // positive counterpart and negating it directly would overflow.
      digits =
          Digits(negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value), 10);
      break;
    case 'U':
      digits = Digits(AsUnsigned(value), 10);
      break;
    default:  // 'X'
      digits = Digits(AsUnsigned(value), 16);
      break;
  }
  // Zeros are added before the sign is put in front, so the sign does not count towards the
  // precision: "%.3d" of -5 gives "-005".
  if (spec.hasPrecision && digits.size() < spec.precision) {
    digits.insert(0, spec.precision - digits.size(), '0');
  }
  return negative ? "-" + digits : digits;
}

std::string FormatOne(std::string_view pattern, const FormatSpec& spec, const FormatArg& arg) {
  const auto& value = arg.Value();
  std::string text;
  if (spec.type == 'S') {
    const auto* string = std::get_if<std::string>(&value);
    if (string == nullptr) ThrowFormatError(pattern);
    text = spec.hasPrecision ? string->substr(0, spec.precision) : *string;
  } else {
    const auto* integer = std::get_if<int64_t>(&value);
    if (integer == nullptr) ThrowFormatError(pattern);
    text = FormatInteger(spec, *integer);
  }
  // Width only pads and never cuts. "%8.3d" of -5 first becomes "-005" and then gets four blanks
  // on the left.
  if (text.size() < spec.width) {
    const size_t fill = spec.width - text.size();
    if (spec.leftJustify) {
      text.append(fill, ' ');
    } else {
      text.insert(0, fill, ' ');
    }
  }
  return text;
}

// ---- FormatDateTime -----------------------------------------------------------------------

std::string Padded(unsigned value, size_t digits) {
  std::string text = std::to_string(value);
  // Longer numbers are left whole, so 123 padded to 2 digits stays "123".
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

// Month and day names come from the user's locale (LC_TIME and friends), or the C locale when
// the environment names one that is not installed.
std::locale UserTimeLocale() {
  try {
    // Only the time category is taken from the user's locale; the rest stays classic. An unknown
    // locale name makes the constructor throw runtime_error, which is caught below.
    return std::locale(std::locale::classic(), std::locale(""), std::locale::time);
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

std::string LocaleName(const os::SystemTime& time, char conversion) {
  // Out-of-range months or weekdays would index past the locale's name tables, so they give empty
  // text instead.
  if (time.month < 1 || time.month > 12 || time.dayOfWeek > 6) return std::string();
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  parts.tm_year = time.year - 1900;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_wday = time.dayOfWeek;
  const std::locale locale = UserTimeLocale();
  std::ostringstream out;
  out.imbue(locale);
  std::use_facet<std::time_put<char>>(locale).put(out, out, ' ', &parts, conversion);
  return out.str();
}

std::string DateTimeToken(char token, size_t count, const os::SystemTime& time) {
  switch (token) {
    case 'Y':
      // One or two letters give the last two digits, so 2005 becomes "05"; three or more give at
      // least four digits.
      return count <= 2 ? Padded(time.year % 100u, 2) : Padded(time.year, 4);
    case 'M':
      // For March, "m" gives "3" and "mm" gives "03"; three letters give the short name and four
      // or more the full one.
      if (count <= 2) return Padded(time.month, count);
      return LocaleName(time, count == 3 ? 'b' : 'B');
    case 'D':
      if (count <= 2) return Padded(time.day, count);
      return LocaleName(time, count == 3 ? 'a' : 'A');
    case 'H':
      return Padded(time.hour, count <= 1 ? 1 : 2);
    case 'N':
      return Padded(time.minute, count <= 1 ? 1 : 2);
    case 'S':
      return Padded(time.second, count <= 1 ? 1 : 2);
    case 'Z':
      // Two letters already give three digits, so 7 milliseconds show as "007" for "zz" and "zzz"
      // alike.
      return Padded(time.milliseconds, count <= 1 ? 1 : 3);
    default:
      return std::string();
  }
}

bool IsDateTimeToken(char token) {
  // This list has to match the cases of DateTimeToken: a letter accepted here but not handled
  // there would vanish from the output instead of being copied.
  return token == 'Y' || token == 'M' || token == 'D' || token == 'H' || token == 'N' ||
         token == 'S' || token == 'Z';
}

}  // namespace

// Arguments are taken in order unless a specifier names one by its zero-based index, as in "%1:s";
// later specifiers then go on from the one after it. Surplus arguments are ignored.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::string result;
  size_t nextArg = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      result += pattern[i];
      continue;
    }
    if (++i >= pattern.size()) ThrowFormatError(pattern);
    if (pattern[i] == '%') {
      result += '%';
      continue;
    }
    FormatSpec spec;
    if (IsAsciiDigit(pattern[i])) {
      // A leading number is ambiguous until the next character is seen: before ":" it is an
      // argument index, otherwise it is the width.
      const size_t number = ReadNumber(pattern, i);
      if (i < pattern.size() && pattern[i] == ':') {
        nextArg = number;
        ++i;
      } else {
        spec.width = number;
      }
    }
    // Reached with a width still to be read, either after an index or because no digits came
    // first. Both "%-8s" and "%0:-8s" take the minus sign and the width 8 here.
    if (spec.width == 0) {
      if (i < pattern.size() && pattern[i] == '-') {
        spec.leftJustify = true;
        ++i;
      }
      spec.width = ReadNumber(pattern, i);
    }
    if (i < pattern.size() && pattern[i] == '.') {
      ++i;
      spec.hasPrecision = true;
      spec.precision = ReadNumber(pattern, i);
    }
    if (i >= pattern.size()) ThrowFormatError(pattern);
    spec.type = AsciiUpper(pattern[i]);
    if (spec.type != 'S' && spec.type != 'D' && spec.type != 'U' && spec.type != 'X') {
      ThrowFormatError(pattern);
    }
    // This check also covers an explicit index past the end, so the access below stays within the
    // arguments.
    if (nextArg >= args.size()) ThrowFormatError(pattern);
    result += FormatOne(pattern, spec, *(args.begin() + nextArg));
    ++nextArg;
  }
  return result;
}

std::string FormatDateTime(std::string_view pattern, const os::SystemTime& time) {
  std::string result;
  char lastToken = 0;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      const size_t close = pattern.find(c, i + 1);
      // A quoted part without a closing quote runs to the end of the pattern. The quotes
      // themselves are not copied.
      const size_t end = close == std::string_view::npos ? pattern.size() : close;
      result.append(pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    // Letters are grouped without case, so "DDmmYYYY" splits into runs of 2, 2 and 4 and gives
    // "05032024" for 5 March 2024.
    char token = AsciiUpper(c);
    size_t count = 1;
    while (i + count < pattern.size() && AsciiUpper(pattern[i + count]) == token) ++count;
    // "m" right after an hour stands for minutes, as in "hh:mm".
    if (token == 'M' && lastToken == 'H') token = 'N';
    if (IsDateTimeToken(token)) {
      result += DateTimeToken(token, count, time);
    } else {
      // Runs that are no date token, such as "/" or ":", are copied with their original case.
      result.append(pattern.substr(i, count));
    }
    // Only letters are remembered, so the colon in "hh:mm" does not hide the hour. In "hh:mm
    // dd/mm" the second "mm" follows a day and therefore stays the month.
    if (token >= 'A' && token <= 'Z') lastToken = token;
    i += count;
  }
  return result;
}

std::string UpperCase(std::string_view text) { return os::AsciiUpperCase(text); }

std::string LowerCase(std::string_view text) { return os::AsciiLowerCase(text); }

int CompareText(std::string_view a, std::string_view b) { return os::CompareAsciiText(a, b); }

bool SameText(std::string_view a, std::string_view b) { return os::SameAsciiText(a, b); }

bool StartsText(std::string_view prefix, std::string_view text) {
  // The two arguments are in the opposite order in the os function.
  return os::StartsWithAsciiText(text, prefix);
}

// Blanks and control characters go at both ends, as in the class library.
std::string Trim(std::string_view text) { return std::string(os::TrimSpaceAndControls(text)); }

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Optional leading blanks, a sign, then decimal digits or hexadecimal ones behind "$" or "0x".
int64_t StrToIntDef(std::string_view text, int64_t fallback) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches a missing number, as in "-" or "$", and a second sign, as in "--5" or "$-5".
  if (i >= text.size() || text[i] == '+' || text[i] == '-') return fallback;
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data() + i, end, magnitude, base);
  // The whole rest must be digits, so "12 " and "12a" give the fallback, as does a magnitude
  // beyond 64 bits.
  if (parsed.ec != std::errc() || parsed.ptr != end) return fallback;
  if (base == 16) {
    // Hexadecimal digits are the bits of the number, so "$FFFFFFFFFFFFFFFF" is -1.
    const auto bits = static_cast<int64_t>(magnitude);
    return negative ? static_cast<int64_t>(0 - magnitude) : bits;
  }
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // The negative range reaches one further than the positive, so "-9223372036854775808" is
  // accepted while the same digits without the sign give the fallback.
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) return fallback;
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::string StringReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty search text would be found at every position without moving start, and the loop would
  // not end.
  if (from.empty()) return std::string(text);
  std::string result;
  size_t start = 0;
  for (size_t found; (found = text.find(from, start)) != std::string_view::npos;) {
    result.append(text.substr(start, found - start));
    result.append(to);
    // The search resumes behind the match in the source, so inserted text is not searched again:
    // replacing "a" by "aa" in "aba" gives "aabaa".
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

}  // namespace sekuvo
