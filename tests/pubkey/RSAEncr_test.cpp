/*
 * Tests public-key encryption and decryption against the private half of the same key pair. What
 * Encrypt writes is opened with the raw private operation, so that the padding itself can be
 * inspected; what Decrypt reads is a block built by hand and raised to the private exponent first.
 * Failures are compared by their exact message, which tells the method and, for errors of the RSA
 * layer, a function and a reason.
 */
#include "pubkey/RSAEncr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pubkey/RSAPerst.h"
#include "rtl/Exception.h"
#include "tests/pubkey/support/PubkeyTestSupport.h"
#include "tests/support/MemoryStreams.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using test::KeyNumbers;
using test::LoadDemoOfficePrivateKey;
using test::MessageOf;
using test::RawPrivateOperation;

// Encrypt and Decrypt put their own name in front of this text; RaiseRSAError called directly
// gives it bare, as the last test shows.
const std::string kRsaError = "RSAEncr: error: function: ";

// The demonstration key pair: its public half in a TRSAPublicKey, the private half in OpenSSL.
class DemoKey : public ::testing::Test {
 protected:
  DemoKey() : privateKey_(LoadDemoOfficePrivateKey()) {
    // The numbers go in without the private exponent, since Encrypt and Decrypt refuse a key that
    // has one.
    key_.SetKey(KeyNumbers(privateKey_.get()));
  }

  std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& data) {
    TMemoryStream output;
    key_.Encrypt(data.data(), static_cast<int32_t>(data.size()), output);
    const auto* bytes = static_cast<const uint8_t*>(output.Memory());
    return {bytes, bytes + output.Size()};
  }

  // The block as the office sees it after its private-key operation.
  std::vector<uint8_t> OpenBlock(const std::vector<uint8_t>& cipher) {
    // The raw operation removes no padding: all 256 bytes come back, the leading zero included.
    return RawPrivateOperation(privateKey_.get(), cipher);
  }

  // Gives the message of the exception, or no value if Decrypt did not raise one. It also checks
  // that a refused value has put nothing into the output.
  std::optional<std::string> DecryptError(const std::vector<uint8_t>& value) {
    TMemoryStream output;
    const std::optional<std::string> message = MessageOf<Exception>(
        [&] { key_.Decrypt(value.data(), static_cast<int32_t>(value.size()), output); });
    EXPECT_EQ(output.Size(), 0);
    return message;
  }

  // A type-1 style value formed with the private exponent, as a signer would.
  std::vector<uint8_t> Sign(const std::vector<uint8_t>& block) { return OpenBlock(block); }

  test::TPkeyPtr privateKey_;
  TRSAPublicKey key_;
};

TEST_F(DemoKey, EncryptionBlockIsType2WithNonZeroFiller) {
  // 245 is the most that fits: 256 bytes less 00, 02, the separator and at least eight filler
  // bytes. The separator then stands at index 10, against 231 for 24 bytes and 255 for none.
  for (const size_t count : {size_t{0}, size_t{24}, size_t{245}}) {
    std::vector<uint8_t> data(count);
    // At i = 73 the sum is 512, which wraps to 0, so the longest case also has a zero byte within
    // its data.
    for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);

    const std::vector<uint8_t> cipher = Encrypt(data);
    ASSERT_EQ(cipher.size(), 256u);
    const std::vector<uint8_t> block = OpenBlock(cipher);
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x02);
    const size_t fillerEnd = 256 - 1 - count;  // index of the separator
    // A zero in the filler would be read as the separator, and the data would seem to start too
    // early.
    EXPECT_TRUE(std::none_of(block.begin() + 2, block.begin() + static_cast<long>(fillerEnd),
                             [](uint8_t b) { return b == 0; }))
        << "count " << count;
    EXPECT_EQ(block[fillerEnd], 0x00);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + static_cast<long>(fillerEnd) + 1, block.end()),
              data);
  }
}

TEST_F(DemoKey, EncryptingTheSameDataTwiceGivesDifferentCiphertexts) {
  const std::vector<uint8_t> data(24, 0x42);
  // With 24 bytes of data, 229 bytes of filler are left; they have to be drawn anew for each call.
  EXPECT_NE(Encrypt(data), Encrypt(data));
}

TEST_F(DemoKey, DataLongerThanTheBlockAllowsIsRefused) {
  // One byte over the limit of 245 would leave only seven filler bytes.
  const std::vector<uint8_t> data(246, 1);
  TMemoryStream output;
  EXPECT_EQ(MessageOf<Exception>([&] { key_.Encrypt(data.data(), 246, output); }),
            "Encrypt: " + kRsaError +
                "RSA_padding_add_PKCS1_type_2, reason: data too large for key size");
  EXPECT_EQ(output.Size(), 0);
}

TEST_F(DemoKey, AStreamThatTakesFewerBytesIsAnError) {
  const std::vector<uint8_t> data(24, 1);
  test::TRefusingStream output(100);
  // The block has 256 bytes, so a short write must be raised, or the caller would keep a cut-off
  // ciphertext.
  EXPECT_EQ(MessageOf<Exception>([&] { key_.Encrypt(data.data(), 24, output); }),
            "Encrypt: cannot write output");
}

TEST_F(DemoKey, DecryptTakesTheDataOutOfAType1Block) {
  std::vector<uint8_t> block(256, 0xFF);
  block[0] = 0x00;
  block[1] = 0x01;
  const std::vector<uint8_t> data = {'d', 'a', 't', 'a'};
  // The four data bytes take indexes 252 to 255 and the separator 251; the FF bytes already there
  // from 2 to 250 are the padding.
  block[256 - data.size() - 1] = 0x00;
  std::copy(data.begin(), data.end(), block.end() - static_cast<long>(data.size()));

  const std::vector<uint8_t> value = Sign(block);
  TMemoryStream output;
  key_.Decrypt(value.data(), static_cast<int32_t>(value.size()), output);
  EXPECT_EQ(test::ContentOf(output), "data");
}

// Blocks that fail the type-1 check, each raised to the private exponent first.
struct BadBlock {
  const char* what;
  std::vector<uint8_t> (*make)();
  const char* reason;
};

// Well formed but for its type: non-zero filler up to index 199, the separator at 200, then data.
std::vector<uint8_t> Type2Block() {
  std::vector<uint8_t> block(256, 0x33);
  block[0] = 0x00;
  block[1] = 0x02;
  block[200] = 0x00;
  return block;
}

// `padding` counts the FF bytes; `separator` follows them directly, at index 2 + padding, which
// must stay below 256. The 0x44 bytes after it stand for data.
std::vector<uint8_t> Type1Block(size_t padding, uint8_t separator) {
  std::vector<uint8_t> block(256, 0x44);
  block[0] = 0x00;
  block[1] = 0x01;
  std::fill_n(block.begin() + 2, padding, 0xFF);
  block[2 + padding] = separator;
  return block;
}

const BadBlock kBadBlocks[] = {
    {"type 2", &Type2Block, "block type is not 01"},
    {"seven FF", [] { return Type1Block(7, 0x00); }, "bad pad byte count"},
    {"no separator",
     [] {
       // FF up to the last byte, so the search for the separator runs off the end.
       std::vector<uint8_t> block(256, 0xFF);
       block[0] = 0x00;
       block[1] = 0x01;
       return block;
     },
     "null before block missing"},
    {"other byte after FF", [] { return Type1Block(8, 0x05); }, "bad fixed header decrypt"},
};

TEST_F(DemoKey, DecryptRefusesBlocksThatAreNotType1) {
  for (const BadBlock& bad : kBadBlocks) {
    EXPECT_EQ(DecryptError(Sign(bad.make())),
              "Decrypt: " + kRsaError + "RSA_padding_check_PKCS1_type_1, reason: " + bad.reason)
        << bad.what;
  }
}

TEST_F(DemoKey, DecryptRefusesInputLongerThanTheModulus) {
  // 257 bytes against a modulus of 256: refused for length, before any padding is looked at.
  EXPECT_EQ(DecryptError(std::vector<uint8_t>(257, 1)),
            "Decrypt: " + kRsaError + "RSA_EAY_PUBLIC_DECRYPT, reason: data greater than mod len");
}

TEST_F(DemoKey, AKeyWithAPrivateExponentIsNotUsed) {
  TRSAPublicKey full;
  full.SetKey(KeyNumbers(privateKey_.get(), /*withPrivate=*/true));
  TMemoryStream output;
  // One byte is a fitting length, so the message can only come from the check of the key.
  const uint8_t data[1] = {1};
  EXPECT_EQ(MessageOf<Exception>([&] { full.Encrypt(data, 1, output); }),
            "Encrypt: incorrect keytype");
  EXPECT_EQ(MessageOf<Exception>([&] { full.Decrypt(data, 1, output); }),
            "Decrypt: incorrect keytype");
}

TEST(RsaEncryption, WithoutAKeyNothingIsEncrypted) {
  TRSAPublicKey empty;
  TMemoryStream output;
  const uint8_t data[1] = {1};
  EXPECT_EQ(MessageOf<Exception>([&] { empty.Encrypt(data, 1, output); }), "Encrypt: no key");
  EXPECT_EQ(MessageOf<Exception>([&] { empty.Decrypt(data, 1, output); }), "Decrypt: no key");
}

struct ErrorText {
  int32_t function, reason;
  const char* message;
};

// Functions and reasons are looked up separately: 100 and 119 occur as both, with different texts.
// An unknown reason leaves a known function name in place.
TEST(RsaEncryption, ErrorTextsComeFromTheTableAndUnknownCodesAreNamedSo) {
  const ErrorText cases[] = {
      {100, 119, "RSA_EAY_PRIVATE_DECRYPT, reason: wrong signature length"},
      {119, 100, "RSA_verify_ASN1_OCTET_STRING, reason: algorithm mismatch"},
      {103, 1, "RSA_EAY_PUBLIC_ENCRYPT, reason: unknown"},
      {99, 120, "unknown, reason: unknown"},
  };
  for (const ErrorText& c : cases) {
    EXPECT_EQ(MessageOf<Exception>([&] { RaiseRSAError(c.function, c.reason); }),
              kRsaError + c.message);
  }
}

}  // namespace
}  // namespace sekuvo
