/*
 * Takes a secured text apart layer by layer and stops with TReceiveError at the first thing that
 * does not fit. OpenSecuredText drives it: the lines between the boundaries become the document,
 * the document's elements give the wrapped key and the ciphertext, and these give the plain text,
 * whose hash and size are compared last. Each step relies on the checks of the one before it, so
 * the order matters. The layout is held to as strictly as the cryptography: line lengths, empty
 * lines and uppercase digits count.
 */
#include "tests/support/TestReceiver.h"

#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>

#include "formats/Unicode.h"

namespace sekuvo::test {
namespace {

constexpr std::string_view kBoundary = "=_=_=_=_Klovex_CABD65F0-4823-11D4-AFA3-00C04F053C94";
constexpr std::string_view kCrLf = "\r\n";
constexpr int kBlankLineEvery = 100;

// Being noreturn, it lets callers go on as if the checked condition held, and lets Field end
// without a return.
[[noreturn]] void Refuse(const std::string& what) { throw TReceiveError(what); }

// Lines separated by CR LF; the text must end with CR LF.
std::vector<std::string_view> SplitLines(std::string_view text, const std::string& where) {
  // With this check the search below finds a CR LF for each line; without it `end` could be npos
  // and `start` would wrap round to 1. The views point into `text`, which must outlive them.
  // "ab\r\n\r\n" gives "ab" and an empty line.
  if (!text.ends_with(kCrLf)) Refuse(where + ": does not end with CR LF");
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kCrLf, start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Base64 lines in the system's layout: full lines of `lineLength`, an empty line after every
// 100th, then the closing line of 0 to lineLength - 1 characters. Returns the text without
// line breaks.
std::string Base64Text(const std::vector<std::string_view>& lines, size_t lineLength,
                       const std::string& where) {
  std::string text;
  size_t i = 0, fullLines = 0;
  // Lines of exactly `lineLength` are consumed here, so the closing line is the first shorter one
  // and may be empty. With a length of 64, 128 characters are two full lines and an empty closing
  // line; 6400 are a hundred full lines, the empty line due after them, and then an empty closing
  // line as well.
  while (i < lines.size() && lines[i].size() == lineLength) {
    text += lines[i++];
    if (++fullLines % kBlankLineEvery == 0) {
      if (i >= lines.size() || !lines[i].empty()) {
        Refuse(where + ": no empty line after full line " + std::to_string(fullLines));
      }
      ++i;
    }
  }
  if (i >= lines.size()) Refuse(where + ": no closing line");
  if (lines[i].size() > lineLength) {
    Refuse(where + ": line " + std::to_string(i + 1) + " is longer than " +
           std::to_string(lineLength));
  }
  text += lines[i++];
  // Nothing may follow the closing line, not even another empty line.
  if (i != lines.size()) {
    Refuse(where + ": " + std::to_string(lines.size() - i) + " line(s) after the closing line");
  }
  return text;
}

std::string DecodeBase64(const std::string& text, const std::string& where) {
  if (text.size() % 4 != 0) Refuse(where + ": Base64 text length is not a multiple of 4");
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) Refuse(where + ": not Base64");
  // EVP_DecodeBlock counts three bytes for every four characters and turns padding into zero
  // bytes, which have to come off: "QUI=" reports 3 bytes, less 1 for the padding, and leaves
  // "AB".
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

// Preamble, body lines and trailer around the two boundary lines.
std::vector<std::string_view> BodyLines(std::string_view text, TReceivedDocument& received) {
  const std::string opening = std::string(kBoundary) + "\r\n\r\n";
  size_t start = text.find(opening);
  // The boundary counts only at the start of the text or right after a CR LF; a match inside a
  // line is passed over and the search goes on one character later.
  while (start != std::string_view::npos && start != 0 && !text.substr(0, start).ends_with(kCrLf)) {
    start = text.find(opening, start + 1);
  }
  if (start == std::string_view::npos) Refuse("no opening boundary line followed by an empty line");
  received.preamble = text.substr(0, start);

  const size_t bodyStart = start + opening.size();
  const std::string closing = "\r\n\r\n" + std::string(kBoundary) + "\r\n";
  // Starting two characters early lets the empty line after the opening boundary serve as the
  // first CR LF of the closing pattern. A body of no characters is then found with end + 2 equal
  // to bodyStart, and SplitLines refuses it.
  const size_t end = text.find(closing, bodyStart - 2);
  if (end == std::string_view::npos || end + 2 < bodyStart) {
    Refuse("no empty line and closing boundary line after the body");
  }
  received.trailer = text.substr(end + closing.size());
  // The first CR LF of the closing pattern ends the last body line, so it stays in the body; the
  // second is the empty line and does not.
  return SplitLines(text.substr(bodyStart, end + 2 - bodyStart), "outer Base64");
}

// The document's elements: "<N>value</N>" on one line, or "<N>" alone on its line with the
// value on the following lines up to the line that ends with "</N>".
void ReadElements(const std::string& document, TReceivedDocument& received) {
  // The views point into `document`, which is received.document itself; only received.elements may
  // change while they are in use.
  const std::vector<std::string_view> lines = SplitLines(document, "document");
  if (lines.size() < 3 || lines[0] != R"(<?xml version="1.0" encoding="utf-8"?>)" ||
      lines[1] != "<KlovexMessage>" || lines.back() != "</KlovexMessage>") {
    Refuse("document: not an XML declaration and a KlovexMessage element, line by line");
  }
  // The last line is the root's end tag and is left out. Messages count lines from 1, the index
  // from 0.
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t close = line.find('>');
    if (!line.starts_with("<") || line.starts_with("</") || close == std::string_view::npos) {
      Refuse("document line " + std::to_string(i + 1) + ": not a start tag: " + std::string(line));
    }
    const std::string name(line.substr(1, close - 1));
    const std::string endTag = "</" + name + ">";
    std::string value(line.substr(close + 1));
    if (value.empty()) {
      do {
        // Stops at the root's end tag, so an unclosed element cannot swallow it.
        if (++i + 1 >= lines.size()) Refuse("document: element " + name + " is not closed");
        // A CR LF goes before each following line, so a value on lines of its own begins with one:
        // "<N>", "AB", "</N>" gives "\r\nAB\r\n". The checks of PubKeyId, SymKey and SrcData build
        // on that.
        value += kCrLf;
        value += lines[i];
      } while (!value.ends_with(endTag));
    } else if (!value.ends_with(endTag)) {
      Refuse("document line " + std::to_string(i + 1) + ": " + name + " not closed on its line");
    }
    value.resize(value.size() - endTag.size());
    // Also catches a second element on the same line, since only the last end tag has been cut
    // off.
    if (value.find('<') != std::string::npos) Refuse("document: element " + name + " has markup");
    received.elements.emplace_back(name, value);
  }
}

void Expect(const TReceivedDocument& received, std::string_view name, std::string_view value) {
  if (received.Field(name) != value) {
    Refuse("element " + std::string(name) + " is \"" + received.Field(name) + "\", not \"" +
           std::string(value) + "\"");
  }
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    // char may be signed; without the cast a byte such as 0xE9 could give a negative index.
    const auto byte = static_cast<uint8_t>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string Sha1(std::string_view bytes) {
  unsigned char digest[20];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
    Refuse("SHA-1 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// SHA-1 of the public exponent as a 32-bit little-endian word and the modulus bytes.
std::string KeyIdentifier(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
      EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
    BN_free(n);
    Refuse("the private key is not an RSA key");
  }
  // An exponent of more than four bytes counts as 0xFFFFFFFF. 65537 is 0x00010001 and gives the
  // bytes 01 00 01 00. The modulus follows most significant byte first, without leading zeros.
  const auto word = BN_num_bytes(e) > 4 ? 0xFFFFFFFFu : static_cast<uint32_t>(BN_get_word(e));
  std::string input = {static_cast<char>(word), static_cast<char>(word >> 8),
                       static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
  std::string modulus(static_cast<size_t>(BN_num_bytes(n)), '\0');
  BN_bn2bin(n, reinterpret_cast<unsigned char*>(modulus.data()));
  BN_free(n);
  BN_free(e);
  return Hex(Sha1(input + modulus));
}

// SymKey: CR LF, then lines of at most 64 hexadecimal digits, each followed by CR LF, holding the
// RSA result least significant byte first.
std::string WrappedKey(const std::string& value) {
  if (!value.starts_with(kCrLf)) Refuse("SymKey does not start on a line of its own");
  std::string digits;
  for (const std::string_view line : SplitLines(std::string_view(value).substr(2), "SymKey")) {
    // An even length keeps both digits of a byte on one line and makes every pair below complete.
    if (line.empty() || line.size() > 64 || line.size() % 2 != 0) Refuse("SymKey line length");
    digits += line;
  }
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const std::string pair = digits.substr(i, 2);
    // Checked before std::stoi, which would also take lowercase digits, a sign or leading spaces.
    if (pair.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      Refuse("SymKey holds " + pair + ", not uppercase hexadecimal");
    }
    bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  // OpenSSL expects the most significant byte first: "0102FF" becomes FF 02 01.
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

struct TPkeyCtxFree {
  void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

std::string UnwrapDocumentKey(EVP_PKEY* key, const std::string& wrapped) {
  std::unique_ptr<EVP_PKEY_CTX, TPkeyCtxFree> context(EVP_PKEY_CTX_new(key, nullptr));
  // Goes in as the room in the buffer and comes back as the length of the unwrapped key.
  size_t length = static_cast<size_t>(EVP_PKEY_get_size(key));
  std::string documentKey(length, '\0');
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(documentKey.data()), &length,
                       reinterpret_cast<const unsigned char*>(wrapped.data()),
                       wrapped.size()) != 1) {
    Refuse("the document key does not unwrap with PKCS#1 v1.5");
  }
  documentKey.resize(length);
  if (documentKey.size() != 24) Refuse("the document key is not 24 bytes");
  for (size_t i = 0; i < documentKey.size(); ++i) {
    // DES keys carry odd parity in each byte: 0x01 has one bit set and passes, 0x03 has two and is
    // refused.
    if (std::popcount(static_cast<uint8_t>(documentKey[i])) % 2 == 0) {
      Refuse("byte " + std::to_string(i) + " of the document key has even parity");
    }
  }
  return documentKey;
}

// des-ede3-cbc without padding after the 8-byte IV, then the final-block rule: the last byte r
// (0 to 7) says how many bytes of the final block are data.
std::string Decipher(const std::string& documentKey, const std::string& cipherText) {
  // The least is 16 bytes: the IV and one block, so `plain` is never empty when its last byte is
  // read.
  if (cipherText.size() < 16 || cipherText.size() % 8 != 0) {
    Refuse("ciphertext of " + std::to_string(cipherText.size()) +
           " bytes is not an IV and whole blocks");
  }
  std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree> context(EVP_CIPHER_CTX_new());
  const auto* key = reinterpret_cast<const unsigned char*>(documentKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(cipherText.data());
  std::string plain(cipherText.size() - 8, '\0');
  int length = 0;
  // Padding is switched off so that OpenSSL hands out the final block with the rest instead of
  // holding it back to check PKCS padding; the length must therefore equal the whole input after
  // the IV.
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, key, iv) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                        iv + 8, static_cast<int>(plain.size())) != 1 ||
      static_cast<size_t>(length) != plain.size()) {
    Refuse("des-ede3-cbc deciphering failed");
  }
  const auto dataInLast = static_cast<uint8_t>(plain.back());
  if (dataInLast > 7) Refuse("last plain byte is " + std::to_string(dataInLast) + ", not 0 to 7");
  // For 21 bytes of data there are 24 plain bytes ending in 5, and 24 - 8 + 5 is 21. Data of 16
  // bytes also takes 24, the last being 0, so whole blocks are followed by one that holds no data.
  plain.resize(plain.size() - 8 + dataInLast);
  return plain;
}

// A character reference's code point as UTF-8, by way of its UTF-16 units.
std::string CodePointText(uint32_t c) {
  std::u16string units;
  if (c < 0x10000) {
    units += static_cast<char16_t>(c);
  } else {
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D
    // and 0xDE00.
    c -= 0x10000;
    units += static_cast<char16_t>(0xD800 + (c >> 10));
    units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
  return os::Utf16ToUtf8(units);
}

}  // namespace

// With a repeated name the first element wins. The reference holds as long as `elements` is not
// changed.
const std::string& TReceivedDocument::Field(std::string_view name) const {
  for (const auto& [known, value] : elements) {
    if (known == name) return value;
  }
  Refuse("the document has no element " + std::string(name));
}

bool TReceivedDocument::HasField(std::string_view name) const {
  return std::any_of(elements.begin(), elements.end(),
                     [&](const auto& element) { return element.first == name; });
}

std::string TReceivedDocument::Text(std::string_view name) const {
  const std::string& value = Field(name);
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    const size_t end = value.find(';', i);
    // Only hexadecimal references are decoded: in "a&#xE4;b" the digits "E4" are read, and `i`
    // moves to the semicolon, which the loop then steps over. Anything else, "&amp;" included, is
    // copied as it stands.
    if (value.compare(i, 3, "&#x") == 0 && end != std::string::npos) {
      text += CodePointText(
          static_cast<uint32_t>(std::stoul(value.substr(i + 3, end - i - 3), nullptr, 16)));
      i = end;
    } else {
      text += value[i];
    }
  }
  return text;
}

TPkeyPtr LoadDemoOfficePrivateKey() {
  const std::string path = std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem";
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) Refuse("cannot open " + path);
  TPkeyPtr key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  if (!key) Refuse("cannot read " + path);
  return key;
}

TReceivedDocument OpenSecuredText(std::string_view securedText, EVP_PKEY* privateKey,
                                  std::optional<std::string_view> expectedPlain) {
  // Owns the demonstration key until the function returns; a key given by the caller is only
  // borrowed and not freed here.
  TPkeyPtr demoKey;
  if (privateKey == nullptr) {
    demoKey = LoadDemoOfficePrivateKey();
    privateKey = demoKey.get();
  }
  TReceivedDocument received;
  received.document = DecodeBase64(Base64Text(BodyLines(securedText, received), 64, "outer Base64"),
                                   "outer Base64");
  ReadElements(received.document, received);

  // These come before the decryption, so a text made for another key is reported as a wrong
  // PubKeyId and not as a key that fails to unwrap.
  Expect(received, "PubAlg", "RSAPkcs1V15");
  Expect(received, "PubKeyIdAlg", "SHA1");
  Expect(received, "PubKeyId", "\r\n" + KeyIdentifier(privateKey));
  Expect(received, "SymAlg", "DES-EDE3-CBC-RIV");
  Expect(received, "SrcDataHashAlg", "SHA1");

  received.documentKey = UnwrapDocumentKey(privateKey, WrappedKey(received.Field("SymKey")));
  // Stays valid because `elements` no longer grows after ReadElements.
  const std::string& srcData = received.Field("SrcData");
  if (!srcData.starts_with(kCrLf)) Refuse("SrcData does not start on a line of its own");
  received.cipherText = DecodeBase64(
      Base64Text(SplitLines(std::string_view(srcData).substr(2), "SrcData"), 72, "SrcData"),
      "SrcData");
  received.plain = Decipher(received.documentKey, received.cipherText);

  // Hash and size cover the plain text after the final block has been cut to its data.
  Expect(received, "SrcDataHashVal", Hex(Sha1(received.plain)));
  // The size is compared as a signed 32-bit number, so 0x80000000 bytes would have to read
  // "-2147483648".
  Expect(received, "SrcDataSize",
         std::to_string(static_cast<int32_t>(static_cast<uint32_t>(received.plain.size()))));
  if (expectedPlain && received.plain != *expectedPlain) {
    // Both ends are given, so texts of different length are compared within bounds: "abc" against
    // "abcd" differs at offset 3.
    const auto [differs, unused] = std::mismatch(received.plain.begin(), received.plain.end(),
                                                 expectedPlain->begin(), expectedPlain->end());
    Refuse("the questionnaire differs from the expected bytes at offset " +
           std::to_string(differs - received.plain.begin()));
  }
  return received;
}

}  // namespace sekuvo::test
