// Conversions between UTF-8 (the 8-bit text of this platform) and UTF-16 (the text of Windows
// file formats such as version resources).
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

}  // namespace sekuvo::os
