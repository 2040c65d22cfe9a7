// Whether an RSA public key read from its XML form may wrap document keys.
//
// A key that loads can still be useless or dangerous: with exponent 1 the "wrapped" key stands
// in the file in clear, with 0 nobody can ever unwrap it, an even exponent or one not below the
// modulus has no private counterpart, a negative modulus (sign "-" in the XML) is no modulus, and
// a modulus shorter than 2048 bits is too weak (one above 16384 bits only makes every run slow).
// The check works on the numbers as the XML gives them, big-endian magnitudes and their signs,
// so it does not depend on the big-number library. Pure function; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sekuvo {

inline constexpr int kMinModulusBits = 2048;
inline constexpr int kMaxModulusBits = 16384;

struct TKeyNumber {
  std::span<const uint8_t> magnitude;  // big-endian, leading zero bytes allowed
  bool negative = false;
};

// Empty when the key may be used; otherwise why not, in a short English sentence for the log and
// the message that names the key file.
std::string RSAPublicKeyUnusableReason(const TKeyNumber& modulus, const TKeyNumber& exponent);

}  // namespace sekuvo
