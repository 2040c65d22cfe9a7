/*
 * Writes an RSA key as a passphrase-encrypted PEM file and reads it back from three PEM forms.
 * Writing nests the layers: the RSA numbers go into a PKCS#8 structure, which is padded, encrypted
 * with a key derived from the passphrase, wrapped with the parameters needed to undo that, and put
 * into Base64 lines. Reading picks a parser by the PEM label and peels the same layers off, ending
 * in KeyFromRsaPrivateKey. Refusals found here are EKeyFile, and EDer from the parsers is turned
 * into it before it leaves the public reader.
 */
#include "office/KeyFile.h"

#include <gcrypt.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "office/Base64Dec.h"
#include "office/Der.h"
#include "office/Gcrypt.h"

namespace sekuvo::office {
namespace {

// Object identifiers, as their encoded bytes.
constexpr std::string_view kRsaEncryption = "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01";
// The view's length is taken from the literal's terminating zero, so an identifier with a zero
// byte inside would need its length given explicitly.
constexpr std::string_view kPbes2 = "\x2A\x86\x48\x86\xF7\x0D\x01\x05\x0D";
constexpr std::string_view kPbkdf2 = "\x2A\x86\x48\x86\xF7\x0D\x01\x05\x0C";
constexpr std::string_view kHmacWithSha1 = "\x2A\x86\x48\x86\xF7\x0D\x02\x07";
constexpr std::string_view kHmacWithSha256 = "\x2A\x86\x48\x86\xF7\x0D\x02\x09";
constexpr std::string_view kAes128Cbc = "\x60\x86\x48\x01\x65\x03\x04\x01\x02";
constexpr std::string_view kAes256Cbc = "\x60\x86\x48\x01\x65\x03\x04\x01\x2A";

constexpr std::string_view kPrivateKeyLabel = "PRIVATE KEY";
constexpr std::string_view kEncryptedLabel = "ENCRYPTED PRIVATE KEY";
constexpr std::string_view kRsaLabel = "RSA PRIVATE KEY";

// For writing only; the reader takes the salt at whatever length the file gives.
constexpr size_t kSaltBytes = 16;
constexpr size_t kAesBlock = 16;
constexpr size_t kPemLineLength = 64;
// Far more rounds than OpenSSL (2048) or keygen (600000) write; a file asking for more is
// refused rather than run for minutes.
constexpr uint32_t kMostIterations = 10'000'000;

// Being noreturn, it can end a function that has to return a key, as the readers below do.
[[noreturn]] void Refuse(const std::string& what) { throw EKeyFile(what); }

struct TCipherClose {
  void operator()(gcry_cipher_hd_t handle) const noexcept { gcry_cipher_close(handle); }
};

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// ---- PKCS#1 RSAPrivateKey ---------------------------------------------------------------

TSecureBytes RsaPrivateKeyDer(const TOfficeKey& key) {
  // The key supplies the modulus, both exponents and the primes; the three CRT values are computed
  // here. With primes 11 and 5 and private exponent 27 they are 27 mod 10 = 7, 27 mod 4 = 3, and
  // 9, since 5 * 9 = 45 leaves 1 modulo 11.
  const TRsaNumbers numbers = key.Numbers();
  const TMpi d = MpiFromBytes(numbers.privateExponent.span());
  const TMpi p1 = MpiFromBytes(numbers.prime1.span()), p2 = MpiFromBytes(numbers.prime2.span());
  TMpi minusOne(gcry_mpi_snew(0)), exponent1(gcry_mpi_snew(0)), exponent2(gcry_mpi_snew(0)),
      coefficient(gcry_mpi_snew(0));
  // One scratch number serves both primes, so the first remainder has to be taken before the
  // second subtraction overwrites it.
  gcry_mpi_sub_ui(minusOne.get(), p1.get(), 1);
  gcry_mpi_mod(exponent1.get(), d.get(), minusOne.get());
  gcry_mpi_sub_ui(minusOne.get(), p2.get(), 1);
  gcry_mpi_mod(exponent2.get(), d.get(), minusOne.get());
  // The inverse of the second prime modulo the first. The result depends on which prime is which,
  // so the order has to match p and q in the sequence below.
  gcry_mpi_invm(coefficient.get(), p2.get(), p1.get());

  const TSecureBytes version = DerSmallInteger(0);
  const TSecureBytes n = DerUnsigned(numbers.modulus.span()),
                     e = DerUnsigned(numbers.publicExponent.span()),
                     dd = DerUnsigned(numbers.privateExponent.span()),
                     p = DerUnsigned(numbers.prime1.span()), q = DerUnsigned(numbers.prime2.span()),
                     dp = DerUnsigned(MpiBytes(exponent1.get()).span()),
                     dq = DerUnsigned(MpiBytes(exponent2.get()).span()),
                     qi = DerUnsigned(MpiBytes(coefficient.get()).span());
  // The sequence is built from pointers, so its members are named objects that live until the call
  // returns. Their order is the one KeyFromRsaPrivateKey reads.
  return DerSequenceOf({&version, &n, &e, &dd, &p, &q, &dp, &dq, &qi});
}

TOfficeKey KeyFromRsaPrivateKey(std::span<const uint8_t> der) {
  // The outer reader shows that the input is one SEQUENCE with nothing after it; the inner one
  // walks through its members.
  TDerReader outer(der);
  TDerReader key(outer.Next(kDerSequence, "RSA private key"));
  outer.ExpectEnd("RSA private key");
  if (key.NextSmallInteger("RSA key version") != 0) {
    Refuse("the key file holds a multi-prime RSA key, which is not supported");
  }
  TRsaNumbers numbers;
  // The numbers are copied, because the spans point into the caller's buffer. The calls below must
  // keep the order of the fields in the file, since an INTEGER does not say which one it is.
  const auto take = [&](TSecureBytes& into, std::string_view what) {
    const std::span<const uint8_t> value = key.NextUnsigned(what);
    into.assign(value.data(), value.size());
  };
  take(numbers.modulus, "modulus");
  take(numbers.publicExponent, "public exponent");
  take(numbers.privateExponent, "private exponent");
  take(numbers.prime1, "prime 1");
  take(numbers.prime2, "prime 2");
  // The CRT values follow from the primes; they are read to check the structure only.
  key.NextUnsigned("exponent 1");
  key.NextUnsigned("exponent 2");
  key.NextUnsigned("coefficient");
  key.ExpectEnd("RSA private key");
  return TOfficeKey::FromNumbers(numbers);
}

// ---- PKCS#8 PrivateKeyInfo --------------------------------------------------------------

TSecureBytes PrivateKeyInfoDer(const TOfficeKey& key) {
  const TSecureBytes version = DerSmallInteger(0);
  const TSecureBytes oid = DerOid(kRsaEncryption), null = DerNullValue();
  const TSecureBytes algorithm = DerSequenceOf({&oid, &null});
  // The whole RSA structure, with its own tag and length, becomes the content of an OCTET STRING,
  // which is why the reader hands that content to a fresh parser.
  const TSecureBytes rsaKey = DerValue(kDerOctetString, RsaPrivateKeyDer(key).span());
  return DerSequenceOf({&version, &algorithm, &rsaKey});
}

TOfficeKey KeyFromPrivateKeyInfo(std::span<const uint8_t> der) {
  TDerReader outer(der);
  TDerReader info(outer.Next(kDerSequence, "private key info"));
  outer.ExpectEnd("private key info");
  // Versions 0 and 1 are both accepted; 1 is the form that may carry a public key as well.
  if (info.NextSmallInteger("private key info version") > 1) {
    Refuse("the private key info has an unknown version");
  }
  TDerReader algorithm(info.Next(kDerSequence, "key algorithm"));
  if (algorithm.NextOid("key algorithm") != kRsaEncryption) {
    Refuse("the key file holds no RSA key");
  }
  // Attributes and a public key ([0], [1]) may follow; they carry nothing needed here.
  return KeyFromRsaPrivateKey(info.Next(kDerOctetString, "private key"));
}

// ---- PBES2 ------------------------------------------------------------------------------

struct TPbes2 {
  std::string salt;
  uint32_t iterations = 0;
  // These defaults are what the writer uses, and it writes the identifiers for HMAC-SHA256 and
  // AES-256-CBC as constants. Changing a default here without the matching identifier there would
  // produce files that cannot be read back.
  int hash = GCRY_MD_SHA256;
  int cipher = GCRY_CIPHER_AES256;
  std::string iv;
};

size_t KeyLength(int cipher) { return gcry_cipher_get_algo_keylen(cipher); }

TSecureBytes DeriveKey(const TPbes2& scheme, const TSecureBytes& passphrase) {
  // The buffer's size decides how many bytes are derived: 16 for AES-128, 32 for AES-256.
  TSecureBytes key(KeyLength(scheme.cipher));
  CheckGcrypt(gcry_kdf_derive(passphrase.data(), passphrase.size(), GCRY_KDF_PBKDF2, scheme.hash,
                              scheme.salt.data(), scheme.salt.size(), scheme.iterations, key.size(),
                              key.data()),
              "deriving the key from the passphrase");
  return key;
}

std::unique_ptr<gcry_cipher_handle, TCipherClose> AesCbc(const TPbes2& scheme,
                                                         const TSecureBytes& key) {
  gcry_cipher_hd_t handle = nullptr;
  CheckGcrypt(gcry_cipher_open(&handle, scheme.cipher, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE),
              "AES-CBC");
  // The handle gets its owner before the key and IV are set, so a failure in either step still
  // closes it.
  std::unique_ptr<gcry_cipher_handle, TCipherClose> cipher(handle);
  CheckGcrypt(gcry_cipher_setkey(handle, key.data(), key.size()), "AES key");
  CheckGcrypt(gcry_cipher_setiv(handle, scheme.iv.data(), scheme.iv.size()), "AES IV");
  return cipher;
}

std::string RandomBytes(size_t count) {
  // Used for the salt and the IV, which stand unencrypted in the file, so an ordinary string will
  // do.
  std::string bytes(count, '\0');
  gcry_randomize(bytes.data(), bytes.size(), GCRY_STRONG_RANDOM);
  return bytes;
}

TSecureBytes EncryptedPrivateKeyInfoDer(const TOfficeKey& key, const TSecureBytes& passphrase) {
  TPbes2 scheme;
  // Salt and IV are drawn anew on each call, so writing the same key twice with one passphrase
  // gives different files.
  scheme.salt = RandomBytes(kSaltBytes);
  scheme.iterations = kPbkdf2Iterations;
  scheme.iv = RandomBytes(kAesBlock);

  // PKCS#7 padding: 1 to 16 bytes, each holding the padding's length.
  TSecureBytes data = PrivateKeyInfoDer(key);
  // Data of 1218 bytes gets 14 bytes of padding, since 1218 % 16 is 2. Data that already fills its
  // blocks gets 16 more, so that the reader has a padding length to find in the last byte.
  const size_t padding = kAesBlock - data.size() % kAesBlock;
  data.resize(data.size() + padding);
  for (size_t i = data.size() - padding; i < data.size(); ++i) {
    data[i] = static_cast<uint8_t>(padding);
  }
  // Encrypts in place: no input buffer is given, so libgcrypt takes the data from the output
  // buffer. The temporary key and cipher handle live until the end of this statement, long enough
  // for the call.
  CheckGcrypt(gcry_cipher_encrypt(AesCbc(scheme, DeriveKey(scheme, passphrase)).get(), data.data(),
                                  data.size(), nullptr, 0),
              "encrypting the key");

  // The algorithm is assembled from its innermost parts: salt, iterations, key length and function
  // make the PBKDF2 parameters; these and the cipher with its IV make the PBES2 parameters.
  const TSecureBytes kdfOid = DerOid(kPbkdf2), salt = DerValue(kDerOctetString, Bytes(scheme.salt)),
                     iterations = DerSmallInteger(scheme.iterations),
                     keyLength = DerSmallInteger(static_cast<uint32_t>(KeyLength(scheme.cipher))),
                     prfOid = DerOid(kHmacWithSha256), null = DerNullValue();
  // The function has to be named, because a reader takes a missing one to mean HMAC-SHA1.
  const TSecureBytes prf = DerSequenceOf({&prfOid, &null});
  const TSecureBytes kdfParameters = DerSequenceOf({&salt, &iterations, &keyLength, &prf});
  const TSecureBytes kdf = DerSequenceOf({&kdfOid, &kdfParameters});
  const TSecureBytes cipherOid = DerOid(kAes256Cbc),
                     iv = DerValue(kDerOctetString, Bytes(scheme.iv));
  const TSecureBytes cipher = DerSequenceOf({&cipherOid, &iv});
  const TSecureBytes pbes2Oid = DerOid(kPbes2), pbes2Parameters = DerSequenceOf({&kdf, &cipher});
  const TSecureBytes algorithm = DerSequenceOf({&pbes2Oid, &pbes2Parameters});
  const TSecureBytes encrypted = DerValue(kDerOctetString, data.span());
  return DerSequenceOf({&algorithm, &encrypted});
}

std::string Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TOfficeKey KeyFromEncryptedPrivateKeyInfo(std::span<const uint8_t> der,
                                          const TPassphraseSource& passphrase) {
  // Parameters are read and checked before the passphrase is asked for, so a file with an
  // unsupported scheme is refused without troubling the user.
  TDerReader outer(der);
  TDerReader info(outer.Next(kDerSequence, "encrypted private key info"));
  outer.ExpectEnd("encrypted private key info");
  TDerReader algorithm(info.Next(kDerSequence, "encryption algorithm"));
  if (algorithm.NextOid("encryption algorithm") != kPbes2) {
    Refuse("the key file is encrypted with a scheme other than PBES2");
  }
  TDerReader pbes2(algorithm.Next(kDerSequence, "PBES2 parameters"));
  TDerReader kdf(pbes2.Next(kDerSequence, "key derivation"));
  if (kdf.NextOid("key derivation") != kPbkdf2) {
    Refuse("the key file's key derivation is not PBKDF2");
  }
  TPbes2 scheme;
  TDerReader kdfParameters(kdf.Next(kDerSequence, "PBKDF2 parameters"));
  scheme.salt = Text(kdfParameters.Next(kDerOctetString, "PBKDF2 salt"));
  scheme.iterations = kdfParameters.NextSmallInteger("PBKDF2 iteration count");
  // Optional in the file, and recognised by its tag, since the function that may follow is a
  // SEQUENCE. It is kept until the cipher is known and can be compared with it.
  std::optional<uint32_t> keyLength;
  if (!kdfParameters.AtEnd() && kdfParameters.PeekTag() == kDerInteger) {
    keyLength = kdfParameters.NextSmallInteger("PBKDF2 key length");
  }
  // Has to replace the struct's SHA-256, which is the writer's choice and not what an absent field
  // means.
  scheme.hash = GCRY_MD_SHA1;  // the default pseudo-random function
  if (!kdfParameters.AtEnd()) {
    TDerReader prf(kdfParameters.Next(kDerSequence, "PBKDF2 function"));
    const std::string_view oid = prf.NextOid("PBKDF2 function");
    if (oid == kHmacWithSha256) {
      scheme.hash = GCRY_MD_SHA256;
    } else if (oid != kHmacWithSha1) {
      Refuse("the key file's PBKDF2 uses a function other than HMAC-SHA1 or HMAC-SHA256");
    }
  }
  kdfParameters.ExpectEnd("PBKDF2 parameters");
  // Checked before the derivation below, whose running time grows with this count.
  if (scheme.iterations == 0 || scheme.iterations > kMostIterations) {
    Refuse("the key file's PBKDF2 iteration count is out of range");
  }

  TDerReader cipher(pbes2.Next(kDerSequence, "cipher"));
  const std::string_view cipherOid = cipher.NextOid("cipher");
  if (cipherOid == kAes128Cbc) {
    scheme.cipher = GCRY_CIPHER_AES128;
  } else if (cipherOid != kAes256Cbc) {
    Refuse("the key file is encrypted with a cipher other than AES-128-CBC or AES-256-CBC");
  }
  scheme.iv = Text(cipher.Next(kDerOctetString, "cipher IV"));
  cipher.ExpectEnd("cipher");
  if (scheme.iv.size() != kAesBlock) Refuse("the key file's AES IV is not 16 bytes");
  // With AES-256 a stated length must be 32, with AES-128 it must be 16; a file that states none
  // is accepted.
  if (keyLength && *keyLength != KeyLength(scheme.cipher)) {
    Refuse("the key file's PBKDF2 key length does not fit its cipher");
  }

  const std::span<const uint8_t> encrypted = info.Next(kDerOctetString, "encrypted key");
  info.ExpectEnd("encrypted private key info");
  // Besides fitting CBC, this guarantees at least 16 bytes, which the look at the last byte and
  // the padding loop rely on.
  if (encrypted.empty() || encrypted.size() % kAesBlock != 0) {
    Refuse("the encrypted key is not a whole number of AES blocks");
  }
  // A copy, because decryption works in place and the input is read-only.
  TSecureBytes data(encrypted.data(), encrypted.size());
  CheckGcrypt(gcry_cipher_decrypt(AesCbc(scheme, DeriveKey(scheme, passphrase())).get(),
                                  data.data(), data.size(), nullptr, 0),
              "decrypting the key");
  // The last byte tells the padding's length, and that many bytes must hold the same value: a
  // final 0x0E requires fourteen bytes of 0x0E.
  const size_t padding = data[data.size() - 1];
  bool padded = padding >= 1 && padding <= kAesBlock;
  for (size_t i = 0; padded && i < padding; ++i) padded = data[data.size() - 1 - i] == padding;
  const char* const wrong = "the passphrase is wrong, or the key file is damaged";
  if (!padded) Refuse(wrong);
  data.resize(data.size() - padding);
  // A wrong passphrase can yield valid padding by chance, about once in 256 tries, and then the
  // garbage fails as DER. Hence the same message for both. Refusals such as a key that is not RSA
  // are EKeyFile and pass through with their own text.
  try {
    return KeyFromPrivateKeyInfo(data.span());
  } catch (const EDer&) {
    Refuse(wrong);
  }
}

// ---- PEM --------------------------------------------------------------------------------

struct TPem {
  std::string label;
  TSecureBytes der;
};

std::string_view NextLine(std::string_view& text) {
  // Without a line break the rest of the text is the line and `text` becomes empty, so a last line
  // needs no newline. Both LF and CRLF endings are taken.
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The first PEM block: "-----BEGIN <label>-----", Base64 lines, "-----END <label>-----".
TPem ReadPem(std::string_view text) {
  constexpr std::string_view begin = "-----BEGIN ", end = "-----END ", dashes = "-----";
  TPem pem;
  std::string_view line;
  // Lines before the block are skipped, so a file may open with other text.
  do {
    if (text.empty()) Refuse("the key file is not PEM: no BEGIN line");
    line = NextLine(text);
  } while (!line.starts_with(begin));
  if (!line.ends_with(dashes) || line.size() < begin.size() + dashes.size()) {
    Refuse("the key file's BEGIN line is malformed");
  }
  pem.label = line.substr(begin.size(), line.size() - begin.size() - dashes.size());
  // The END line has to repeat the BEGIN label exactly; any other line is treated as Base64
  // content.
  const std::string endLine = std::string(end) + pem.label + std::string(dashes);
  std::string base64;
  for (;;) {
    if (text.empty()) Refuse("the key file has no " + endLine + " line");
    line = NextLine(text);
    if (line == endLine) break;
    // A colon is not in the Base64 alphabet, so it marks a header line. Testing for it first gives
    // the user a way out instead of a bare Base64 error.
    if (line.find(':') != std::string_view::npos) {
      Refuse(
          "the key file uses the old PEM encryption (Proc-Type), which is not supported; "
          "convert it with openssl pkcs8 -topk8");
    }
    for (const char c : line) {
      // Blanks are dropped here because the decoder refuses them; other stray characters are left
      // for it to reject.
      if (c != ' ' && c != '\t') base64 += c;
    }
  }
  std::optional<TSecureBytes> der = DecodeBase64(base64);
  std::fill(base64.begin(), base64.end(), '\0');
  if (!der) Refuse("the key file's PEM block is not Base64");
  pem.der = std::move(*der);
  return pem;
}

}  // namespace

std::string EncryptedPrivateKeyPem(const TOfficeKey& key, const TSecureBytes& passphrase) {
  if (passphrase.empty()) Refuse("the passphrase is empty");
  InitGcrypt();
  const TSecureBytes der = EncryptedPrivateKeyInfoDer(key, passphrase);
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < der.size(); i += 3) {
    // The last group may hold one or two bytes. A single byte 0x4D gives left 1, so characters 0
    // and 1 come from the alphabet and the rest are "=": "TQ==".
    const size_t left = std::min<size_t>(3, der.size() - i);
    uint32_t bits = static_cast<uint32_t>(der[i]) << 16;
    if (left > 1) bits |= static_cast<uint32_t>(der[i + 1]) << 8;
    if (left > 2) bits |= der[i + 2];
    for (size_t c = 0; c < 4; ++c) {
      base64 += c <= left ? kAlphabet[(bits >> (18 - 6 * c)) & 63] : '=';
    }
  }
  std::string pem = "-----BEGIN " + std::string(kEncryptedLabel) + "-----\n";
  // The last line may be shorter, and no empty line appears when the text is a multiple of 64.
  for (size_t i = 0; i < base64.size(); i += kPemLineLength) {
    pem += base64.substr(i, kPemLineLength) + "\n";
  }
  pem += "-----END " + std::string(kEncryptedLabel) + "-----\n";
  return pem;
}

TOfficeKey ReadPrivateKeyPem(std::string_view text, const TPassphraseSource& passphrase) {
  InitGcrypt();
  // The parsers work on spans into this buffer, so it stays alive until they return.
  const TPem pem = ReadPem(text);
  try {
    // The passphrase source goes to this branch alone; the two unencrypted forms do not ask for
    // one.
    if (pem.label == kEncryptedLabel) {
      return KeyFromEncryptedPrivateKeyInfo(pem.der.span(), passphrase);
    }
    if (pem.label == kPrivateKeyLabel) return KeyFromPrivateKeyInfo(pem.der.span());
    if (pem.label == kRsaLabel) return KeyFromRsaPrivateKey(pem.der.span());
  } catch (const EDer& error) {
    Refuse("the key file is damaged: " + error.Message());
  }
  Refuse("the key file holds a \"" + pem.label + "\", not a private key");
}

}  // namespace sekuvo::office
