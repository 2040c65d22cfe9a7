/*
 * Converts text by way of single code points: a strict UTF-8 decoder or a surrogate-pair reader
 * yields each one, and small appenders write it out in the target form. What the decoder accepts
 * decides more than validity, because TextAsUtf8 and DecodeText fall back to code page 1252 for
 * bytes it rejects. The encoders normalise their input through that same fallback or test validity
 * first, so a later decoding step cannot fail. EncodeText ends by running DecodeText on unmarked
 * output, which keeps the two directions in agreement.
 */
#include "formats/Unicode.h"

#include <cstdint>

namespace sekuvo::os {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes the character at `pos` and advances past it; false for a malformed sequence.
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& result) {
  // Callers must pass pos below text.size(). On failure neither pos nor result is changed, so a
  // loop that ignored the result would never end.
  const auto lead = static_cast<uint8_t>(text[pos]);
  size_t extra = 0;
  char32_t c = 0;
  // The smallest code point that needs this sequence length; anything below it is an overlong
  // form. C0 80 would give 0, which is under 0x80 and is rejected.
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07u;
    least = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a character.
    return false;
  }
  // The subtraction cannot wrap because pos is inside the text; this check keeps the reads below
  // within bounds.
  if (text.size() - pos - 1 < extra) return false;
  for (size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  // The upper limit is needed because four bytes can hold more than Unicode allows: F4 90 80 80
  // gives 0x110000.
  if (c < least || c > 0x10FFFF || IsSurrogate(c)) return false;
  pos += extra + 1;
  result = c;
  return true;
}

// Does not check its argument: callers must pass no surrogate and nothing above U+10FFFF, or the
// output is not well-formed UTF-8.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters of code page 1252's bytes 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252Character(uint8_t byte) {
  return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}

// Searches the table backwards for the characters outside Latin-1. U+0081 is in it and maps to
// byte 0x81, while U+0080 is not and has no byte.
std::optional<uint8_t> Cp1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
  for (uint8_t i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

void AppendUtf16Bytes(std::string& out, char16_t unit, ByteOrder order) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  if (order == ByteOrder::kBigEndian) {
    out += high;
    out += low;
  } else {
    out += low;
    out += high;
  }
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    if (!DecodeUtf8(text, pos, c)) return false;
  }
  return true;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    if (!DecodeUtf8(text, pos, c)) return std::nullopt;
    if (c < 0x10000) {
      result += static_cast<char16_t>(c);
    } else {
      // Twenty bits remain, ten for each surrogate: U+1F600 becomes 0xF600 and then D83D DE00.
      c -= 0x10000;
      result += static_cast<char16_t>(0xD800 | (c >> 10));
      result += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
  }
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds test comes before the look at the next unit, so a high surrogate at the end of
    // the text falls through to the replacement below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(c)) {
      c = kReplacementCharacter;
    }
    AppendUtf8(result, c);
  }
  return result;
}

std::string TextAsUtf8(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Cp1252ToUtf8(text);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (char byte : bytes) AppendUtf8(result, Cp1252Character(static_cast<uint8_t>(byte)));
  return result;
}

std::optional<std::string> Utf8ToCp1252(std::string_view text) {
  // A text that is not UTF-8 is code page 1252 already.
  if (!IsValidUtf8(text)) return std::string(text);
  std::string result;
  result.reserve(text.size());
  char32_t c = 0;
  for (size_t pos = 0; pos < text.size();) {
    // The result can be ignored because the whole text was validated above, so pos advances on
    // every round.
    DecodeUtf8(text, pos, c);
    const std::optional<uint8_t> byte = Cp1252Byte(c);
    if (!byte) return std::nullopt;
    result += static_cast<char>(*byte);
  }
  return result;
}

std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Written as i + 1 < size, not i < size - 1, which would wrap around for empty input.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<uint8_t>(bytes[i]);
    const auto second = static_cast<uint8_t>(bytes[i + 1]);
    units += static_cast<char16_t>(order == ByteOrder::kBigEndian ? first << 8 | second
                                                                  : second << 8 | first);
  }
  return Utf16ToUtf8(units);
}

std::string Utf8ToUtf16Bytes(std::string_view text, ByteOrder order) {
  std::string result;
  result.reserve(text.size() * 2);
  // TextAsUtf8 returns well-formed UTF-8 for any input, so the optional always holds a value here.
  const std::u16string units = *Utf8ToUtf16(TextAsUtf8(text));
  for (char16_t unit : units) AppendUtf16Bytes(result, unit, order);
  return result;
}

DecodedText DecodeText(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeMark)) {
    return {Utf16BytesToUtf8(bytes.substr(2), ByteOrder::kLittleEndian), TextEncoding::kUtf16Le};
  }
  if (bytes.starts_with(kUtf16BeMark)) {
    return {Utf16BytesToUtf8(bytes.substr(2), ByteOrder::kBigEndian), TextEncoding::kUtf16Be};
  }
  if (bytes.starts_with(kUtf8Mark)) {
    // Bytes after the mark that are not well-formed UTF-8 are still read as code page 1252, yet
    // the encoding reported stays kUtf8WithMark.
    return {TextAsUtf8(bytes.substr(kUtf8Mark.size())), TextEncoding::kUtf8WithMark};
  }
  return {TextAsUtf8(bytes), IsValidUtf8(bytes) ? TextEncoding::kUtf8 : TextEncoding::kAnsi};
}

std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    // The marked encodings need no check by decoding: DecodeText goes by the mark and removes just
    // one, so a text that itself begins with U+FEFF keeps it.
    case TextEncoding::kUtf16Le:
      return std::string(kUtf16LeMark) + Utf8ToUtf16Bytes(text, ByteOrder::kLittleEndian);
    case TextEncoding::kUtf16Be:
      return std::string(kUtf16BeMark) + Utf8ToUtf16Bytes(text, ByteOrder::kBigEndian);
    case TextEncoding::kUtf8WithMark:
      return std::string(kUtf8Mark) + TextAsUtf8(text);
    case TextEncoding::kAnsi:
    case TextEncoding::kUtf8:
      break;
  }
  // Without a mark the bytes are recognised by their content, which may mislead.
  std::optional<std::string> bytes =
      encoding == TextEncoding::kAnsi ? Utf8ToCp1252(text) : TextAsUtf8(text);
  // As kAnsi, U+00C3 U+00A9 gives the bytes C3 A9, which would read back as the single character
  // U+00E9, so nothing is returned. Plain ASCII passes, since both readings agree.
  if (!bytes || DecodeText(*bytes).text != TextAsUtf8(text)) return std::nullopt;
  return bytes;
}

}  // namespace sekuvo::os
