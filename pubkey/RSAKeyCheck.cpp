/*
 * Tests the numbers of an RSA public key one rule at a time and returns the first reason against
 * it, or an empty string. Leading zero bytes are removed first, because the bit count and the
 * comparison both rely on the trimmed length.
 */
#include "pubkey/RSAKeyCheck.h"

#include <algorithm>

namespace sekuvo {
namespace {

std::span<const uint8_t> WithoutLeadingZeros(std::span<const uint8_t> bytes) {
  const auto first = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
  return bytes.subspan(static_cast<size_t>(first - bytes.begin()));
}

int SignificantBits(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  int bits = static_cast<int>(bytes.size() - 1) * 8;
  // Adds the bits of the top byte: 256 bytes starting with 80 give 255 * 8 + 8 = 2048.
  for (unsigned top = bytes.front(); top != 0; top >>= 1) ++bits;
  return bits;
}

// a < b for magnitudes without leading zeros.
bool Less(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::string RSAPublicKeyUnusableReason(const TKeyNumber& modulus, const TKeyNumber& exponent) {
  const auto n = WithoutLeadingZeros(modulus.magnitude);
  const auto e = WithoutLeadingZeros(exponent.magnitude);
  if (modulus.negative && !n.empty()) return "the modulus is negative";
  const int bits = SignificantBits(n);
  if (bits < kMinModulusBits) {
    return "the modulus has " + std::to_string(bits) + " bits, fewer than " +
           std::to_string(kMinModulusBits);
  }
  if (bits > kMaxModulusBits) {
    return "the modulus has " + std::to_string(bits) + " bits, more than " +
           std::to_string(kMaxModulusBits);
  }
  // A trimmed exponent of two or more bytes is at least 256, so only single bytes are compared
  // with 3. The empty case (zero) must be caught here, before e.back() is read.
  if ((exponent.negative && !e.empty()) || (e.size() == 1 && e[0] < 3) || e.empty()) {
    return "the public exponent is less than 3";
  }
  if ((e.back() & 1) == 0) return "the public exponent is even";
  if (!Less(e, n)) return "the public exponent is not less than the modulus";
  return {};
}

}  // namespace sekuvo
