/*
 * Turns bytes into hexadecimal text, as one run or cut into lines; both forms pick bytes through
 * one index helper, so reversal changes the byte order but not the digit order within a byte.
 */
#include "securedoc/Hex2Bin.h"

#include "formats/Ascii.h"

namespace sekuvo {

namespace {

// The digits of byte i of the output order.
uint8_t ByteAt(const uint8_t* bytes, int32_t count, bool reversed, int32_t i) {
  return reversed ? bytes[count - 1 - i] : bytes[i];
}

}  // namespace

void BinToHex(const void* data, int32_t count, bool reversed, std::string& text) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  text.assign(2 * static_cast<size_t>(count > 0 ? count : 0), '\0');
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = ByteAt(bytes, count, reversed, i);
    text[2 * static_cast<size_t>(i)] = os::UpperHexDigit(b >> 4);
    text[2 * static_cast<size_t>(i) + 1] = os::UpperHexDigit(b);
  }
}

void BinToHexLines(const void* data, int32_t count, bool reversed, int32_t lineLength,
                   std::string& text) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t digits = 2 * static_cast<size_t>(count > 0 ? count : 0);
  const size_t perLine = lineLength > 0 ? static_cast<size_t>(lineLength) : 64;
  // Rounded up so that a short last line has room for its CR LF: 33 bytes give 66 digits, 2 lines
  // of 64, 70 characters.
  const size_t lines = (digits + perLine - 1) / perLine;
  text.assign(digits + 2 * lines, '\0');
  size_t out = 0;
  for (size_t d = 0; d < digits; ++d) {
    // Counting digits rather than bytes lets an odd line length split a byte's two digits across
    // lines.
    const uint8_t b = ByteAt(bytes, count, reversed, static_cast<int32_t>(d / 2));
    text[out++] = os::UpperHexDigit(d % 2 == 0 ? b >> 4 : b);
    if ((d + 1) % perLine == 0 || d + 1 == digits) {
      text[out++] = '\r';
      text[out++] = '\n';
    }
  }
}

}  // namespace sekuvo
