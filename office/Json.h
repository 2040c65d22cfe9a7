// JSON text (RFC 8259) for `show --json`: strings escaped so that any bytes make valid JSON.
// Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace sekuvo::office {

// `text` as a JSON string with its quotes: '"', '\\' and the control characters escaped
// (\b \f \n \r \t, others as \u00XX), U+2028 and U+2029 as \u2028 and \u2029, and every byte
// that is not part of valid UTF-8 as U+FFFD, so that the result is always valid UTF-8 JSON.
std::string JsonString(std::string_view text);

}  // namespace sekuvo::office
