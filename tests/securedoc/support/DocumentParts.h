// Helpers for taking a secure document apart in tests: lines, Base64, the document key
// unwrapped with the demonstration office key's private half (through OpenSSL's own PKCS#1
// v1.5 decryption), and an independent SHA-1.
// Functions without shared state; the test's thread calls them.
#pragma once

#include <string>
#include <vector>

namespace sekuvo::test {

// The lines of a text whose every line ends in CR LF (the last one included).
std::vector<std::string> SplitCrLf(const std::string& text);

// Base64 (RFC 4648) of text without line breaks, decoded by OpenSSL.
std::string DecodeBase64(const std::string& text);

// The 24 key bytes inside a wrapped key given as the hexadecimal lines of the document: the
// RSA result least significant byte first.
std::string UnwrapDocumentKey(const std::string& reversedHex);

// 40 uppercase hexadecimal digits.
std::string Sha1Hex(const std::string& data);

}  // namespace sekuvo::test
