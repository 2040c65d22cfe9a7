// Strict Base64 decoding of a whole text (the basic alphabet of RFC 4648 with "=" padding) for
// PEM key files, by the secured message's own streaming decoder (securedoc/FrameRd.h): the text
// must be a whole number of 4-character groups, padding only at its end, nothing outside the
// alphabet (the caller takes the line breaks off first). Pure function; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "pubkey/SecureBytes.h"

namespace sekuvo::office {

// The bytes, in a buffer that wipes itself (PEM files carry private keys); nothing when the
// text is not strict Base64.
std::optional<TSecureBytes> DecodeBase64(std::string_view text);

}  // namespace sekuvo::office
