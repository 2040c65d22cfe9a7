#include "os/Unicode.h"

#include <cstdint>

namespace sekuvo::os {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes the character at `pos` and advances past it; false for a malformed sequence.
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& result) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  size_t extra = 0;
  char32_t c = 0;
  // The smallest code point that needs a sequence of this length. A smaller result is an overlong
  // form: C0 80 decodes to 0, below 0x80, and is refused.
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
    return false;
  }
  // Callers pass `pos` below text.size(), so the subtraction cannot wrap. A sequence cut off by
  // the end of the text fails here, before its missing bytes are read.
  if (text.size() - pos - 1 < extra) return false;
  for (size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || IsSurrogate(c)) return false;
  // `pos` and `result` change only on success; after a failure `pos` still names the malformed
  // sequence's lead byte.
  pos += extra + 1;
  result = c;
  return true;
}

// Puts the top bits in the lead byte and six bits in each byte after it: U+20AC becomes E2 82 AC.
// The range is not checked, so callers must replace surrogates first.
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
  // Enough for the whole result: a sequence of one to three bytes gives one unit, one of four
  // bytes gives two.
  result.reserve(text.size());
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    if (!DecodeUtf8(text, pos, c)) return std::nullopt;
    if (c < 0x10000) {
      result += static_cast<char16_t>(c);
    } else {
      // The 20 bits left after the subtraction are split in two halves: U+1F600 leaves 0xF600,
      // which gives D83D and DE00.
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
    // Only a high surrogate directly followed by a low one forms a pair. A high one at the end of
    // the text, or a low one on its own, goes to the branch below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low surrogate is used up; without this step the loop would meet it again and add a
      // U+FFFD.
      ++i;
    } else if (IsSurrogate(c)) {
      c = kReplacementCharacter;
    }
    AppendUtf8(result, c);
  }
  return result;
}

}  // namespace sekuvo::os
