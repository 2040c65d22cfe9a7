/*
 * Builds and uses an RSA key held as libgcrypt numbers, and writes its public half as XML. New
 * keys and keys from a file both end in the private constructor, which orders the primes, computes
 * their inverse and assembles the expression that decryption needs. The key file and the
 * identifier are made by writing the resource XML and loading it into the program's own key class,
 * so a change to that XML affects both.
 */
#include "office/OfficeKey.h"

#include <memory>
#include <utility>

#include "pubkey/RSAPerst.h"
#include "rtl/Classes.h"
#include "securedoc/Hex2Bin.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr size_t kResourceDigitsPerLine = 128;

// Zero is only the starting size; libgcrypt enlarges the number as needed and keeps it in secure
// memory.
TMpi NewSecure() { return TMpi(gcry_mpi_snew(0)); }

// a mod (b - 1)
TMpi ModMinusOne(gcry_mpi_t a, gcry_mpi_t b) {
  TMpi bMinusOne = NewSecure(), result = NewSecure();
  gcry_mpi_sub_ui(bMinusOne.get(), b, 1);
  gcry_mpi_mod(result.get(), a, bMinusOne.get());
  return result;
}

std::string UpperHex(gcry_mpi_t number) {
  const TSecureBytes bytes = MpiBytes(number);
  std::string hex;
  BinToHex(bytes.data(), static_cast<int32_t>(bytes.size()), false, hex);
  return hex;
}

// The public half read by the program's own key reader.
std::unique_ptr<TRSAPublicKey> PublicKeyOf(const TOfficeKey& key) {
  const std::string xml = ResourceKeyXml(key);
  TMemoryStream stream;
  stream.WriteBuffer(xml.data(), static_cast<int32_t>(xml.size()));
  // Writing leaves the position at the end, so without this the reader would find nothing.
  stream.Seek(0, TSeekOrigin::soBeginning);
  auto publicKey = std::make_unique<TRSAPublicKey>();
  publicKey->LoadFromStream(stream);
  return publicKey;
}

}  // namespace

TOfficeKey::TOfficeKey(TMpi n, TMpi e, TMpi d, TMpi p, TMpi q)
    : n_(std::move(n)), e_(std::move(e)), d_(std::move(d)), p_(std::move(p)), q_(std::move(q)) {
  // The inverse depends on the order of the primes, so the swap must come first. Primes 11 and 5
  // become p = 5 and q = 11, and u = 9, because 5 * 9 = 45 leaves 1 modulo 11.
  if (gcry_mpi_cmp(p_.get(), q_.get()) > 0) std::swap(p_, q_);
  u_ = NewSecure();
  if (!gcry_mpi_invm(u_.get(), p_.get(), q_.get())) {
    throw EOfficeKey("the primes of the key have no common inverse");
  }
  gcry_sexp_t sexp = nullptr;
  CheckGcrypt(gcry_sexp_build(&sexp, nullptr,
                              "(private-key (rsa (n %m) (e %m) (d %m) (p %m) (q %m) (u %m)))",
                              n_.get(), e_.get(), d_.get(), p_.get(), q_.get(), u_.get()),
              "building the private key");
  privateKey_.reset(sexp);
}

TOfficeKey TOfficeKey::Generate() {
  InitGcrypt();
  gcry_sexp_t parameters = nullptr;
  CheckGcrypt(gcry_sexp_build(&parameters, nullptr, "(genkey (rsa (nbits %u) (rsa-use-e %u)))",
                              kBits, kPublicExponent),
              "key parameters");
  TSexp keyParameters(parameters);
  gcry_sexp_t pair = nullptr;
  // Without the transient-key flag libgcrypt draws the primes from its very strong level.
  CheckGcrypt(gcry_pk_genkey(&pair, keyParameters.get()), "making the key pair");
  TSexp keyPair(pair);
  // The generated expression holds a public and a private part; the private one contains all five
  // numbers.
  TSexp privateKey(gcry_sexp_find_token(keyPair.get(), "private-key", 0));
  if (!privateKey) throw EOfficeKey("libgcrypt made no private key");
  return TOfficeKey(SexpNumber(privateKey.get(), "n"), SexpNumber(privateKey.get(), "e"),
                    SexpNumber(privateKey.get(), "d"), SexpNumber(privateKey.get(), "p"),
                    SexpNumber(privateKey.get(), "q"));
}

TOfficeKey TOfficeKey::FromNumbers(const TRsaNumbers& numbers) {
  InitGcrypt();
  TMpi n = MpiFromBytes(numbers.modulus.span()), e = MpiFromBytes(numbers.publicExponent.span()),
       d = MpiFromBytes(numbers.privateExponent.span()), p = MpiFromBytes(numbers.prime1.span()),
       q = MpiFromBytes(numbers.prime2.span());
  TMpi product = NewSecure();
  gcry_mpi_mul(product.get(), p.get(), q.get());
  TMpi ed = NewSecure();
  gcry_mpi_mul(ed.get(), e.get(), d.get());
  // The primes are tested first, because p = 1 would make the later checks divide by zero. With p
  // = 5, q = 11, n = 55, e = 3 and d = 27 the product e d is 81, which leaves 1 modulo both 4 and
  // 10, so the numbers pass.
  if (gcry_mpi_cmp_ui(p.get(), 2) < 0 || gcry_mpi_cmp_ui(q.get(), 2) < 0 ||
      gcry_mpi_cmp(product.get(), n.get()) != 0 ||
      gcry_mpi_cmp_ui(ModMinusOne(ed.get(), p.get()).get(), 1) != 0 ||
      gcry_mpi_cmp_ui(ModMinusOne(ed.get(), q.get()).get(), 1) != 0) {
    throw EOfficeKey("the numbers of the key file do not make one RSA key");
  }
  return TOfficeKey(std::move(n), std::move(e), std::move(d), std::move(p), std::move(q));
}

TSecureBytes TOfficeKey::Decrypt(std::span<const uint8_t> wrapped) const {
  const TMpi value = MpiFromBytes(wrapped);
  // RSA works on numbers below the modulus; a larger one cannot have come from encryption with
  // this key.
  if (gcry_mpi_cmp(value.get(), n_.get()) >= 0) {
    throw EOfficeKey("the wrapped document key is not smaller than the key's modulus");
  }
  gcry_sexp_t data = nullptr;
  // The pkcs1 flag makes libgcrypt check and strip the padding, so the result is the bare document
  // key.
  CheckGcrypt(gcry_sexp_build(&data, nullptr, "(enc-val (flags pkcs1) (rsa (a %m)))", value.get()),
              "wrapped key");
  const TSexp encrypted(data);
  gcry_sexp_t plain = nullptr;
  if (gcry_pk_decrypt(&plain, encrypted.get(), privateKey_.get()) != 0) {
    throw EOfficeKey("the document key does not unwrap with this key (no PKCS#1 v1.5 block)");
  }
  const TSexp result(plain);
  size_t length = 0;
  // Element 0 is the token "value" and element 1 the data. The pointer leads into `result`, which
  // must live until the bytes are taken.
  const char* bytes = gcry_sexp_nth_data(result.get(), 1, &length);
  if (bytes == nullptr) throw EOfficeKey("the document key does not unwrap with this key");
  return TSecureBytes(bytes, length);
}

// FromNumbers accepts the primes in either order, so these numbers give the same key again.
TRsaNumbers TOfficeKey::Numbers() const {
  // OpenSSL's prime1 is the larger prime: libgcrypt's q.
  return {MpiBytes(n_.get()), MpiBytes(e_.get()), MpiBytes(d_.get()), MpiBytes(q_.get()),
          MpiBytes(p_.get())};
}

std::string ResourceKeyXml(const TOfficeKey& key) {
  std::string modulus = UpperHex(key.Modulus());
  std::string text(skv::kXmlDeclaration);
  text += "<RSAPublicKey>\n<modulus><bitcount>" + std::to_string(key.Bits()) +
          "</bitcount><sign>+</sign><hexvalue>\n";
  // A 2048-bit modulus has 512 digits and so fills four lines; substr shortens the last line if
  // digits run out.
  for (size_t i = 0; i < modulus.size(); i += kResourceDigitsPerLine) {
    text += modulus.substr(i, kResourceDigitsPerLine) + "\n";
  }
  text += "</hexvalue></modulus>\n<publicExponent><bitcount>" +
          std::to_string(gcry_mpi_get_nbits(key.PublicExponent())) +
          "</bitcount><sign>+</sign><hexvalue>\n" + UpperHex(key.PublicExponent()) +
          "\n</hexvalue></publicExponent>\n</RSAPublicKey>";
  return text;
}

std::string KeyFileXml(const TOfficeKey& key) {
  TMemoryStream stream;
  PublicKeyOf(key)->SaveToStream(stream);
  // Taken from the start of the buffer whatever the stream position, so no seek is needed.
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

std::string KeyId(const TOfficeKey& key) { return PublicKeyOf(key)->Sha1Id(); }

}  // namespace sekuvo::office
