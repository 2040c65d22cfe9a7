#include "office/Base64Dec.h"

#include "securedoc/FrameRd.h"

namespace sekuvo::office {

std::optional<TSecureBytes> DecodeBase64(std::string_view text) {
  TSecureBytes bytes;
  TBase64Decoder decoder([&](const uint8_t* data, size_t size) { bytes.append(data, size); });
  if (!decoder.Feed(text) || !decoder.Finish()) return std::nullopt;
  return bytes;
}

}  // namespace sekuvo::office
