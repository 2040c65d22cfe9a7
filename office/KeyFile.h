// The office's private key file: PEM text holding PKCS#8 (RFC 5208, 5958) with the RSA key of
// PKCS#1 (RFC 8017) inside, encrypted with PBES2 (RFC 8018), as OpenSSL writes and reads it.
//
// Written: "ENCRYPTED PRIVATE KEY", PBES2 with PBKDF2-HMAC-SHA256 (a 16-byte random salt,
// kPbkdf2Iterations rounds) and AES-256-CBC, as `openssl pkcs8 -topk8 -v2 aes-256-cbc` writes.
// Read: that form with PBKDF2-HMAC-SHA1 or -SHA256 and AES-128-CBC or AES-256-CBC, plain
// "PRIVATE KEY" (PKCS#8) and plain "RSA PRIVATE KEY" (PKCS#1). Not read: the older
// "Proc-Type: 4,ENCRYPTED" PEM encryption, PBES1, scrypt, other ciphers, multi-prime keys,
// anything but RSA. Every failure raises EKeyFile with what is wrong. Secrets pass through
// buffers that wipe themselves. Pure functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "office/OfficeKey.h"
#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"

namespace sekuvo::office {

class EKeyFile : public Exception {
  using Exception::Exception;
};

inline constexpr uint32_t kPbkdf2Iterations = 600000;

// The key as an encrypted PKCS#8 PEM text. EKeyFile for an empty passphrase.
std::string EncryptedPrivateKeyPem(const TOfficeKey& key, const TSecureBytes& passphrase);

// Asked for the passphrase only when the file is encrypted.
using TPassphraseSource = std::function<TSecureBytes()>;

// The key of a PEM text in one of the forms read.
TOfficeKey ReadPrivateKeyPem(std::string_view pem, const TPassphraseSource& passphrase);

}  // namespace sekuvo::office
