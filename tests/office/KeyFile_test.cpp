// The private key file against OpenSSL both ways: OpenSSL reads what sekuvo-office writes, and
// sekuvo-office reads the forms OpenSSL writes for an RSA key.
#include "office/KeyFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>

#include "pubkey/PubKey.h"
#include "tests/office/support/OfficeTesting.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

const std::string kPassphrase = "correct horse battery staple";

TSecureBytes Passphrase(const std::string& text = kPassphrase) {
  return TSecureBytes(text.data(), text.size());
}

office::TPassphraseSource Asks(const std::string& text = kPassphrase) {
  return [text] { return Passphrase(text); };
}

struct TBioFree {
  void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using TBio = std::unique_ptr<BIO, TBioFree>;

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

std::string ModulusHex(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  EVP_PKEY_get_bn_param(key, "n", &n);
  char* hex = BN_bn2hex(n);
  std::string text = hex;
  OPENSSL_free(hex);
  BN_free(n);
  return text;
}

std::string ModulusHex(const office::TOfficeKey& key) {
  std::string hex;
  const TSecureBytes bytes = office::MpiBytes(key.Modulus());
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

TEST(KeyFileWritten, IsReadByOpenSslWithThePassphraseAndIsAConsistentKey) {
  const office::TOfficeKey key = office::TOfficeKey::Generate();
  const std::string pem = office::EncryptedPrivateKeyPem(key, Passphrase());
  EXPECT_THAT(pem, ::testing::StartsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));

  const TBio in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  sekuvo::test::TPkeyPtr read(
      PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, const_cast<char*>(kPassphrase.c_str())));
  ASSERT_TRUE(read);
  EXPECT_EQ(ModulusHex(read.get()), ModulusHex(key));
  std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> check(
      EVP_PKEY_CTX_new(read.get(), nullptr), EVP_PKEY_CTX_free);
  EXPECT_EQ(EVP_PKEY_check(check.get()), 1);

  // The scheme OpenSSL's pkcs8 -topk8 -v2 aes-256-cbc writes.
  const TBio again(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::unique_ptr<X509_SIG, void (*)(X509_SIG*)> sig(
      PEM_read_bio_PKCS8(again.get(), nullptr, nullptr, nullptr), X509_SIG_free);
  ASSERT_TRUE(sig);
  const X509_ALGOR* algorithm = nullptr;
  X509_SIG_get0(sig.get(), &algorithm, nullptr);
  EXPECT_EQ(OBJ_obj2nid(algorithm->algorithm), NID_pbes2);

  // And sekuvo-office reads it back; another passphrase does not open it.
  EXPECT_EQ(ModulusHex(office::ReadPrivateKeyPem(pem, Asks())), ModulusHex(key));
  EXPECT_THAT(MessageOf<office::EKeyFile>([&] { office::ReadPrivateKeyPem(pem, Asks("wrong")); }),
              Optional(HasSubstr("the passphrase is wrong")));
}

TEST(KeyFileWritten, RefusesAnEmptyPassphrase) {
  EXPECT_THROW(office::EncryptedPrivateKeyPem(DemoOfficeKey(), TSecureBytes()), office::EKeyFile);
}

// ---- Forms OpenSSL writes ---------------------------------------------------------------

sekuvo::test::TPkeyPtr DemoKey() { return sekuvo::test::LoadDemoOfficePrivateKey(); }

std::string Pkcs8Encrypted(const EVP_CIPHER* cipher, int prf) {
  const sekuvo::test::TPkeyPtr key = DemoKey();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, void (*)(PKCS8_PRIV_KEY_INFO*)> info(
      EVP_PKEY2PKCS8(key.get()), PKCS8_PRIV_KEY_INFO_free);
  X509_ALGOR* scheme = PKCS5_pbe2_set_iv(cipher, 2048, nullptr, 0, nullptr, prf);
  X509_SIG* sig =
      PKCS8_set0_pbe(kPassphrase.c_str(), static_cast<int>(kPassphrase.size()), info.get(), scheme);
  const TBio out(BIO_new(BIO_s_mem()));
  PEM_write_bio_PKCS8(out.get(), sig);
  X509_SIG_free(sig);
  return BioText(out.get());
}

std::string Pkcs1Plain() {
  const sekuvo::test::TPkeyPtr key = DemoKey();
  const TBio out(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(out.get());
}

std::string DemoPkcs8Plain() {
  return ReadFileContents(std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem");
}

struct ReadCase {
  const char* name;
  std::function<std::string()> pem;
};

void PrintTo(const ReadCase& param, std::ostream* os) { *os << param.name; }

class OpenSslForm : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OpenSslForm, IsReadAsTheDemonstrationKey) {
  const std::string pem = GetParam().pem();
  EXPECT_THAT(pem, HasSubstr("-----BEGIN "));
  TestHome home;  // the built-in key's resource is read in a home of its own
  EXPECT_EQ(office::KeyId(office::ReadPrivateKeyPem(pem, Asks())),
            TRSAPublicResourceKey().Sha1Id());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OpenSslForm,
    ::testing::Values(ReadCase{"Pkcs8Plain", DemoPkcs8Plain},
                      ReadCase{
                          "Pkcs8Aes256HmacSha256",
                          [] { return Pkcs8Encrypted(EVP_aes_256_cbc(), NID_hmacWithSHA256); }},
                      ReadCase{"Pkcs8Aes128HmacSha1",
                               [] { return Pkcs8Encrypted(EVP_aes_128_cbc(), NID_hmacWithSHA1); }},
                      ReadCase{"Pkcs1Plain", Pkcs1Plain}),
    [](const auto& param) { return std::string(param.param.name); });

struct RefusedCase {
  const char* name;
  std::function<std::string()> pem;
  const char* reason;
};

void PrintTo(const RefusedCase& param, std::ostream* os) { *os << param.name; }

class RefusedKeyFile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedKeyFile, SaysWhatIsWrong) {
  EXPECT_THAT(
      MessageOf<office::EKeyFile>([&] { office::ReadPrivateKeyPem(GetParam().pem(), Asks()); }),
      Optional(HasSubstr(GetParam().reason)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedKeyFile,
    ::testing::Values(
        RefusedCase{"NotPem", [] { return std::string("RSAPublicKey"); }, "no BEGIN line"},
        RefusedCase{"PublicKey",
                    [] {
                      const sekuvo::test::TPkeyPtr key = DemoKey();
                      const TBio out(BIO_new(BIO_s_mem()));
                      PEM_write_bio_PUBKEY(out.get(), key.get());
                      return BioText(out.get());
                    },
                    "holds a \"PUBLIC KEY\", not a private key"},
        RefusedCase{"CutShort",
                    [] {
                      // Four whole Base64 lines of 64 characters taken out.
                      std::string pem = DemoPkcs8Plain();
                      return pem.erase(pem.find('\n') + 1 + 2 * 65, 4 * 65);
                    },
                    "the key file is damaged"},
        RefusedCase{"NoEndLine",
                    [] {
                      const std::string pem = DemoPkcs8Plain();
                      return pem.substr(0, pem.find("-----END"));
                    },
                    "has no -----END PRIVATE KEY----- line"},
        RefusedCase{"OldPemEncryption",
                    [] {
                      const sekuvo::test::TPkeyPtr key = DemoKey();
                      const TBio out(BIO_new(BIO_s_mem()));
                      PEM_write_bio_PrivateKey_traditional(
                          out.get(), key.get(), EVP_aes_256_cbc(),
                          reinterpret_cast<const unsigned char*>(kPassphrase.data()),
                          static_cast<int>(kPassphrase.size()), nullptr, nullptr);
                      return BioText(out.get());
                    },
                    "old PEM encryption"},
        RefusedCase{"OtherCipher",
                    [] { return Pkcs8Encrypted(EVP_des_ede3_cbc(), NID_hmacWithSHA256); },
                    "a cipher other than AES-128-CBC or AES-256-CBC"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sekuvo::test
