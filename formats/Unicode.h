// Conversions between UTF-8 (the 8-bit text of this platform), UTF-16 (the text of Windows
// file formats such as version resources) and Windows code page 1252 (the ANSI code page of the
// Windows programs whose files Sekuvo reads), and the encodings of text files written by them.
//
// Pure functions without state; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sekuvo::os {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

// UTF-8 to UTF-16; nothing when `text` is not well-formed UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD, as Windows converts it.
std::string Utf16ToUtf8(std::u16string_view text);

// A text of the program as UTF-8: `text` itself when it is well-formed UTF-8, else its bytes read
// as code page 1252, the way a file without a byte-order mark is read.
std::string TextAsUtf8(std::string_view text);

// The encoders below take a text of the program, as TextAsUtf8 reads it.

// Code page 1252 to UTF-8. Bytes 0x80 to 0x9F are the page's own characters (0x80 is U+20AC);
// the five it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081 and so on, as
// Windows converts them. Every byte has a character, so every text converts.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to code page 1252; nothing when a character has no byte there.
std::optional<std::string> Utf8ToCp1252(std::string_view text);

// UTF-16 code units as bytes of the given order, to UTF-8 and back. An odd last byte is no code
// unit and is left out.
enum class ByteOrder { kLittleEndian, kBigEndian };
std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order);
std::string Utf8ToUtf16Bytes(std::string_view text, ByteOrder order);

// How the bytes of a text file hold its text.
enum class TextEncoding {
  kUtf8,          // UTF-8 without a mark; also any file of ASCII text
  kUtf8WithMark,  // EF BB BF, then UTF-8
  kUtf16Le,       // FF FE, then UTF-16 little-endian
  kUtf16Be,       // FE FF, then UTF-16 big-endian
  kAnsi,          // code page 1252: no mark, and bytes that are not well-formed UTF-8
};

struct DecodedText {
  std::string text;  // UTF-8, without the mark
  TextEncoding encoding;
};

// A file's text and how it was held: a byte-order mark names its encoding; without one, the
// whole file is UTF-8 when it is well-formed UTF-8 and code page 1252 otherwise. Every sequence
// of bytes decodes (the empty one as UTF-8).
DecodedText DecodeText(std::string_view bytes);

// `text` as a file's bytes in `encoding`, with the encoding's mark. Nothing when the bytes would
// not decode as `text` again: for kAnsi when a character has no byte in code page 1252, or when
// the bytes happen to be well-formed UTF-8 or to begin with a mark; for kUtf8 when the text
// begins with U+FEFF, which would read as the mark.
std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding);

}  // namespace sekuvo::os
