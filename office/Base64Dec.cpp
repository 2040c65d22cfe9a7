/*
 * Takes Base64 text four characters at a time, looks each one up in a table built at compile time,
 * gathers 24 bits and splits them into up to three bytes.
 */
#include "office/Base64Dec.h"

#include <array>
#include <cstdint>

namespace sekuvo::office {
namespace {

constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> MakeValues() {
  std::array<int8_t, 256> values{};
  values.fill(kInvalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  }
  return values;
}
constexpr std::array<int8_t, 256> kValues = MakeValues();

}  // namespace

std::optional<TSecureBytes> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Padding shortens only the last group. "TWE=" has padding 1, so three characters count and two
  // bytes come out. "TWF=" is refused, because its third character leaves a bit set below the
  // second byte.
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  TSecureBytes bytes(text.size() / 4 * 3);
  size_t out = 0;
  for (size_t group = 0; group < text.size(); group += 4) {
    uint32_t bits = 0;
    const bool last = group + 4 == text.size();
    const size_t chars = last ? 4 - padding : 4;
    for (size_t i = 0; i < 4; ++i) {
      int8_t value = 0;
      if (i < chars) {
        // The cast keeps the index in 0 to 255 where char is signed.
        value = kValues[static_cast<uint8_t>(text[group + i])];
        if (value == kInvalid) return std::nullopt;
      }
      bits = bits << 6 | static_cast<uint32_t>(value);
    }
    const size_t produced = chars - 1;
    // Bits below the last whole byte must be zero, so that one text has one meaning.
    if (produced < 3 && (bits & ((1u << (8 * (3 - produced))) - 1)) != 0) return std::nullopt;
    for (size_t i = 0; i < produced; ++i) {
      bytes[out++] = static_cast<uint8_t>(bits >> (16 - 8 * i));
    }
  }
  // The buffer was sized for full groups; this drops the one or two bytes that padding stands for.
  bytes.resize(out);
  return bytes;
}

}  // namespace sekuvo::office
