/*
 * Checks the public key built into the program as a resource, from its raw text through loading
 * and identification to encrypting a document key. A TRSAPublicResourceKey has its key as soon as
 * it is constructed, so no test calls a load method.
 */
#include "pubkey/PubKey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

#include "os/Resources.h"
#include "rtl/SysUtils.h"
#include "tests/pubkey/support/PubkeyTestSupport.h"

namespace sekuvo {
namespace {

TEST(BuiltInKey, IsThe765ByteDemonstrationKeyOfTheFixtures) {
  const auto resource = os::FindOwnResource(os::kResourceTypePublicKey, os::kPublicKeyResourceId);
  ASSERT_TRUE(resource);
  EXPECT_EQ(resource->size(), 765u);
  EXPECT_EQ(resource->substr(0, 52), R"(<?xml version="1.0" encoding="utf-8"?><RSAPublicKey>)");
}

TEST(BuiltInKey, LoadsWithTheModulusOfTheDemonstrationKeyPair) {
  TRSAPublicResourceKey key;
  const auto pair = test::KeyNumbers(test::LoadDemoOfficePrivateKey().get());
  ASSERT_NE(key.Key(), nullptr);
  EXPECT_EQ(*key.Key()->Modulus, *pair->Modulus);
  EXPECT_EQ(test::UpperHex(*key.Key()->PublicExponent), "010001");
  EXPECT_FALSE(key.GeneratedSet());
}

TEST(BuiltInKey, ItsIdentifierIsTheSha1OfTheExponentWordAndTheModulus) {
  TRSAPublicResourceKey key;
  // The exponent 65537 is 0x00010001, hashed as a 32-bit word with the lowest byte first: 01 00 01
  // 00. The modulus bytes follow directly, without a length.
  std::vector<uint8_t> input = {0x01, 0x00, 0x01, 0x00};
  const auto& modulus = key.Key()->Modulus->Magnitude;
  ASSERT_EQ(modulus.size(), 256u);
  input.insert(input.end(), modulus.begin(), modulus.end());
  uint8_t digest[20];
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr), 1);
  std::string expected;
  for (const uint8_t byte : digest) expected += Format("%.2X", {byte});
  EXPECT_EQ(key.Sha1Id(), expected);
}

TEST(BuiltInKey, EncryptsTheDocumentKeyIntoOneModulusLengthBlock) {
  TRSAPublicResourceKey key;
  const std::vector<uint8_t> documentKey(24, 0x5C);
  TMemoryStream output;
  key.Encrypt(documentKey.data(), 24, output);
  // The output size follows the 2048-bit modulus, 2048 / 8 = 256 bytes, and not the 24 bytes put
  // in.
  EXPECT_EQ(output.Size(), 256);
}

}  // namespace
}  // namespace sekuvo
