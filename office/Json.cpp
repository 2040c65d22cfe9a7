#include "office/Json.h"

#include <cstdint>
#include <cstdio>

#include "formats/Unicode.h"

namespace sekuvo::office {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text) {
  // The text must not be empty. The lead byte's high bits give the length: 0xE2 >> 4 is 14, so
  // three bytes.
  const auto lead = static_cast<uint8_t>(text[0]);
  const size_t length = lead < 0x80       ? 1
                        : lead >> 5 == 6  ? 2
                        : lead >> 4 == 14 ? 3
                        : lead >> 3 == 30 ? 4
                                          : 0;
  if (length == 0 || length > text.size()) return 0;
  return os::IsValidUtf8(text.substr(0, length)) ? length : 0;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const char c = text[0];
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      json += kReplacement;
      // Dropping a single byte lets reading resume at the next one: a stray 0xE2 before a final
      // "A" becomes U+FFFD and the "A" survives.
      text.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = text.substr(0, length);
    text.remove_prefix(length);
    if (sequence == "\xE2\x80\xA8") {
      json += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      json += "\\u2029";
    } else if (c == '"') {
      json += "\\\"";
    } else if (c == '\\') {
      json += "\\\\";
    } else if (c == '\b') {
      json += "\\b";
    } else if (c == '\f') {
      json += "\\f";
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (static_cast<uint8_t>(c) < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      json += escape;
    } else {
      json += sequence;
    }
  }
  return json + "\"";
}

}  // namespace sekuvo::office
