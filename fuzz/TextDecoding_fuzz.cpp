// Reads arbitrary bytes with the text decoders of ini and hive files: as a whole file (its
// byte-order mark, else UTF-8 or code page 1252), as code page 1252, as UTF-16 of either byte
// order, and as the bytes of a hive's text value written in hex in either file form. Every
// decoded text must be well-formed UTF-8, must encode again into bytes that decode as the same
// text, and must give back the very bytes read wherever the encoding holds them exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "formats/HiveLines.h"
#include "formats/Unicode.h"
#include "os/Registry.h"

namespace {

using sekuvo::os::ByteOrder;
using sekuvo::os::DecodedText;
using sekuvo::os::HexText;
using sekuvo::os::TextEncoding;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whole code units, every surrogate in its pair: the UTF-16 that converts without loss.
bool IsWellFormedUtf16(std::string_view bytes, ByteOrder order) {
  if (bytes.size() % 2 != 0) return false;
  const auto unit = [&](size_t i) {
    const auto first = static_cast<uint8_t>(bytes[2 * i]);
    const auto second = static_cast<uint8_t>(bytes[2 * i + 1]);
    return order == ByteOrder::kBigEndian ? first << 8 | second : second << 8 | first;
  };
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const int u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == units || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

TextEncoding EncodingByMark(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::kUtf16Le;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::kUtf16Be;
  if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::kUtf8WithMark;
  return sekuvo::os::IsValidUtf8(bytes) ? TextEncoding::kUtf8 : TextEncoding::kAnsi;
}

// A whole file: the encoding its bytes name, and every encoding that holds its text reads back
// as that text, in that encoding (a text of ASCII written as ANSI reads as UTF-8, which it is).
void CheckFile(std::string_view bytes) {
  const DecodedText decoded = sekuvo::os::DecodeText(bytes);
  Check(sekuvo::os::IsValidUtf8(decoded.text));
  Check(decoded.encoding == EncodingByMark(bytes));
  for (const TextEncoding encoding :
       {TextEncoding::kUtf8, TextEncoding::kUtf8WithMark, TextEncoding::kUtf16Le,
        TextEncoding::kUtf16Be, TextEncoding::kAnsi}) {
    const std::optional<std::string> written = sekuvo::os::EncodeText(decoded.text, encoding);
    if (!written) continue;
    const DecodedText again = sekuvo::os::DecodeText(*written);
    Check(again.text == decoded.text);
    Check(again.encoding == encoding ||
          (encoding == TextEncoding::kAnsi && again.encoding == TextEncoding::kUtf8 &&
           IsAscii(decoded.text)));
  }
  // The encoding read holds the file exactly, unless its bytes were no whole UTF-16 or a
  // UTF-8 mark stood before bytes that are not UTF-8.
  const std::string_view body = bytes.substr(decoded.encoding == TextEncoding::kUtf8WithMark ? 3
                                             : decoded.encoding == TextEncoding::kUtf16Le ||
                                                     decoded.encoding == TextEncoding::kUtf16Be
                                                 ? 2
                                                 : 0);
  const bool exact =
      decoded.encoding == TextEncoding::kUtf16Le ? IsWellFormedUtf16(body, ByteOrder::kLittleEndian)
      : decoded.encoding == TextEncoding::kUtf16Be ? IsWellFormedUtf16(body, ByteOrder::kBigEndian)
      : decoded.encoding == TextEncoding::kUtf8WithMark ? sekuvo::os::IsValidUtf8(body)
                                                        : true;
  if (exact) Check(sekuvo::os::EncodeText(decoded.text, decoded.encoding) == bytes);
}

// Code page 1252 gives every byte a character and takes each back to its byte.
void CheckCodePage(std::string_view bytes) {
  const std::string text = sekuvo::os::Cp1252ToUtf8(bytes);
  Check(sekuvo::os::IsValidUtf8(text));
  Check(sekuvo::os::Utf8ToCp1252(text) == bytes);
  if (!sekuvo::os::IsValidUtf8(bytes)) return;
  if (const std::optional<std::string> page = sekuvo::os::Utf8ToCp1252(bytes)) {
    Check(sekuvo::os::Cp1252ToUtf8(*page) == bytes);
  }
}

void CheckUtf16(std::string_view bytes, ByteOrder order) {
  const std::string text = sekuvo::os::Utf16BytesToUtf8(bytes, order);
  Check(sekuvo::os::IsValidUtf8(text));
  const std::string back = sekuvo::os::Utf8ToUtf16Bytes(text, order);
  Check(sekuvo::os::Utf16BytesToUtf8(back, order) == text);
  const std::string_view whole = bytes.substr(0, bytes.size() / 2 * 2);
  if (IsWellFormedUtf16(whole, order)) Check(back == whole);
  const std::optional<std::u16string> units = sekuvo::os::Utf8ToUtf16(text);
  Check(units && sekuvo::os::Utf16ToUtf8(*units) == text);
}

// The lines of a value joined over their continuations, as a hive's reader joins them.
std::string Joined(const std::vector<std::string>& lines) {
  std::string logical;
  for (const std::string& line : lines) {
    if (logical.ends_with('\\')) logical.pop_back();
    logical += std::string_view(line).substr(line.find_first_not_of(' ') == std::string::npos
                                                 ? line.size()
                                                 : line.find_first_not_of(' '));
  }
  return logical;
}

// The bytes as a text value in hex of a hive file of either form: written again in the file's
// form (or, in REGEDIT4, as UTF-8 when code page 1252 lacks a character), they read back as the
// same text; in the form that held them exactly, as the same bytes.
void CheckHexText(std::string_view bytes, bool version5) {
  HexText held = HexText::kNone;
  const std::string text = sekuvo::os::HexTextOfBytes(bytes, version5, held);
  if (held == HexText::kNone) {
    Check(version5 && bytes.size() % 2 != 0 && text == bytes);
    return;
  }
  Check(sekuvo::os::IsValidUtf8(text));
  const sekuvo::os::RegistryValue value{sekuvo::os::kRegExpandSz, text};
  const HexText form = version5 ? HexText::kUtf16 : HexText::kAnsi;
  std::optional<sekuvo::os::HiveValueLines> written =
      sekuvo::os::WriteHiveValue("Wert", value, form);
  if (!written) {
    // Refused for a text outside code page 1252, or one whose code page bytes are UTF-8 of
    // another text and would read back as that ("\xC3\x8B\xC2\xBF" is CB BF there, U+02FF).
    Check(held == HexText::kUtf8);
    const std::optional<std::string> ansi = sekuvo::os::Utf8ToCp1252(text);
    HexText ansiHeld = HexText::kNone;
    Check(!ansi || sekuvo::os::HexTextOfBytes(*ansi, false, ansiHeld) != text);
    written = sekuvo::os::WriteHiveValue("Wert", value, HexText::kUtf8);
    Check(written.has_value());
  }
  Check(written->held == form || written->held == HexText::kUtf8);
  const std::string line = Joined(written->lines);
  std::string name;
  const std::optional<size_t> data = sekuvo::os::ParseHiveValueName(line, name);
  Check(data && name == "Wert");
  const std::optional<sekuvo::os::RegistryValue> read =
      sekuvo::os::ParseHiveData(line.substr(*data));
  Check(read && read->type == sekuvo::os::kRegExpandSz);
  HexText heldAgain = HexText::kNone;
  Check(sekuvo::os::HexTextOfBytes(read->data, version5, heldAgain) == text);
  const bool exact =
      version5 ? IsWellFormedUtf16(bytes, ByteOrder::kLittleEndian) : held == HexText::kAnsi;
  if (exact) Check(read->data == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckFile(bytes);
  CheckCodePage(bytes);
  CheckUtf16(bytes, ByteOrder::kLittleEndian);
  CheckUtf16(bytes, ByteOrder::kBigEndian);
  CheckHexText(bytes, false);
  CheckHexText(bytes, true);
  return 0;
}
