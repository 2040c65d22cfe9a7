#include "securedoc/DesStrm.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

#include "tests/securedoc/support/Ede3Reference.h"
#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using test::ContentOf;
using test::Fill;
using test::FromHex;
using test::MessageOf;
using test::PatternBytes;
using test::TRefusingStream;

// The span points into the string's own storage, so it is valid only while that string lives; a
// temporary from FromHex lasts until the end of the full expression, long enough for a SetKey
// call. Nothing checks that at + 8 stays within the string.
std::span<const uint8_t, 8> KeySpan(const std::string& bytes, size_t at = 0) {
  return std::span<const uint8_t, 8>(reinterpret_cast<const uint8_t*>(bytes.data()) + at, 8);
}

std::string KeysOf(const TDESTrippleKey& keys) {
  TMemoryStream out;
  keys.WriteTo(out);
  return ContentOf(out);
}

// The bundle must hold 24 bytes, one key at each of the offsets 0, 8 and 16. A refused key throws
// out of here and leaves the later ones unset.
void SetKeys(TDESTrippleKey& keys, const std::string& bundle) {
  keys.Key1().SetKey(KeySpan(bundle, 0));
  keys.Key2().SetKey(KeySpan(bundle, 8));
  keys.Key3().SetKey(KeySpan(bundle, 16));
}

bool HasOddParity(const std::string& bytes) {
  for (char c : bytes) {
    // DES keys carry an odd number of set bits per byte: 01 has one and passes, EE has six and
    // fails.
    if (std::bitset<8>(static_cast<unsigned char>(c)).count() % 2 == 0) return false;
  }
  return true;
}

// Pushes `plain` through a stage (pieces of `piece` bytes; 0 for one piece) and finishes it.
void RunThrough(TOutputBuffer& stage, const std::string& plain, size_t piece = 0) {
  // One more than the length gives a single write and keeps the step above zero even for empty
  // input, where the loop is skipped and only the flush runs.
  if (piece == 0) piece = plain.size() + 1;
  for (size_t at = 0; at < plain.size(); at += piece) {
    // The last piece may be shorter: 20000 bytes in pieces of 4096 make four full writes and one
    // of 3616.
    const size_t n = std::min(piece, plain.size() - at);
    // A failed ASSERT returns from this helper alone, skipping the flush; the calling test carries
    // on.
    ASSERT_EQ(stage.Write(plain.data() + at, static_cast<int32_t>(n)), static_cast<int32_t>(n));
  }
  stage.Flush(true);
}

const std::string kTdeaKeys = FromHex(
    "0123456789ABCDEF"
    "23456789ABCDEF01"
    "456789ABCDEF0123");

TEST(DESKeyTest, GeneratedKeysHaveOddParityAndDiffer) {
  TDESKey a(true), b(true);
  uint8_t ka[8], kb[8];
  a.GetKey(ka);
  b.GetKey(kb);
  EXPECT_TRUE(HasOddParity(std::string(reinterpret_cast<char*>(ka), 8)));
  EXPECT_TRUE(HasOddParity(std::string(reinterpret_cast<char*>(kb), 8)));
  EXPECT_NE(std::string(reinterpret_cast<char*>(ka), 8),
            std::string(reinterpret_cast<char*>(kb), 8));
}

TEST(DESKeyTest, SeededKeysAlsoHaveOddParity) {
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
    uint8_t key[8];
    GenerateDESKey(seed, key);
    EXPECT_TRUE(HasOddParity(std::string(reinterpret_cast<char*>(key), 8))) << seed;
  }
}

TEST(DESKeyTest, UngeneratedKeyIsZero) {
  TDESKey key(false);
  // Filled with ones beforehand, so the zeros found afterwards must have been written by GetKey.
  uint8_t bytes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  key.GetKey(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), std::string(8, '\0'));
}

TEST(DESKeyTest, WrongParityAndWeakKeysAreRefused) {
  // Even parity in one byte, then weak and semi-weak keys of FIPS 74 / NIST SP 800-67.
  const char* const kRefused[] = {
      "0123456789ABCDEE", "0023456789ABCDEF", "0101010101010101", "FEFEFEFEFEFEFEFE",
      "E0E0E0E0F1F1F1F1", "1F1F1F1F0E0E0E0E", "01FE01FE01FE01FE", "FE01FE01FE01FE01",
      "1FE01FE00EF10EF1", "E0FEE0FEF1FEF1FE",
  };
  // The first two rows fail on parity alone, EE having six set bits and 00 none. In the other rows
  // each byte has odd parity, so only a check for weak keys can refuse them.
  for (const char* hex : kRefused) {
    TDESKey key(false);
    EXPECT_EQ(MessageOf<EDESCryptoOutput>([&] { key.SetKey(KeySpan(FromHex(hex))); }),
              "Invalid DES key")
        << hex;
  }
}

// 01011F1F01010E0E is on the crypto library's own longer list of possibly weak keys, not among
// the weak and semi-weak keys of FIPS 74: the stage accepts it and enciphers with it.
TEST(DESKeyTest, APossiblyWeakKeyOutsideTheFips74ListIsUsed) {
  std::string keys = kTdeaKeys;
  // Replaces the middle eight bytes of the bundle, which are K2; K1 and K3 stay ordinary keys.
  keys.replace(8, 8, FromHex("01011F1F01010E0E"));
  const std::string plain = PatternBytes(64);
  TMemoryStream target;
  TDESEde3CbcCryptoOutput stage(false, target);
  stage.SetEncrypt(true);
  SetKeys(stage.Keys(), keys);
  RunThrough(stage, plain);
  // The 64 plaintext bytes fill eight whole blocks, so the cut leaves off just the final block
  // with its random filler.
  EXPECT_EQ(ContentOf(target).substr(0, plain.size()),
            test::EncipherEde3Cbc(keys, std::string(8, '\0'), plain));
}

TEST(DESKeyTest, RefusedKeyAlsoStopsTheCipher) {
  TMemoryStream source, target;
  Fill(source, PatternBytes(64));
  TDESEde3CbcCryptoOutput stage(true, target);
  stage.SetEncrypt(true);
  // The refusal has to outlast the exception: a caller that swallows it must still get no
  // ciphertext, which the CopyFrom below confirms.
  EXPECT_THROW(stage.Keys().Key2().SetKey(KeySpan(FromHex("0101010101010101"))), EDESCryptoOutput);
  // CopyFrom reports the failure as EOutputBuffer with a prefix, whereas a direct Flush lets the
  // EDESCryptoOutput through with its bare message.
  EXPECT_EQ(MessageOf<EOutputBuffer>([&] { stage.CopyFrom(source, -1); }),
            "In outputbuffer: Invalid DES key");
}

TEST(DESKeyTest, BundleIsWrittenK1K2K3) {
  TDESTrippleKey keys(false);
  SetKeys(keys, kTdeaKeys);
  EXPECT_EQ(KeysOf(keys), kTdeaKeys);
}

struct KnownAnswer {
  // Doubles as the test name suffix, so it must be unique within the table and made of letters and
  // digits.
  const char* name;
  bool tripleDes;
  std::string keys;
  std::string plain;   // fed to a stage with a zero IV
  std::string cipher;  // the expected first bytes of its output
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; without it a failure would print the row as raw bytes.
void PrintTo(const KnownAnswer& row, std::ostream* out) { *out << row.name; }

// Plaintext "Now is the time for all " and "The qufck brown fox jump". The CBC row feeds the first
// block already XORed with the example's IV 1234567890ABCDEF, since the stage chains from zero.
const KnownAnswer kKnownAnswers[] = {
    {"Fips81EcbBlock1", false, FromHex("0123456789ABCDEF"), "Now is t",
     FromHex("3FA40E8A984D4815")},
    {"Fips81EcbBlock2", false, FromHex("0123456789ABCDEF"), "he time ",
     FromHex("6A271787AB8883F9")},
    {"Fips81EcbBlock3", false, FromHex("0123456789ABCDEF"), "for all ",
     FromHex("893D51EC4B563B53")},
    {"Fips81Cbc", false, FromHex("0123456789ABCDEF"),
     FromHex("5C5B2158F9D8ED9B") + "he time for all ",
     FromHex("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6")},
    {"Sp80067TdeaBlock1", true, kTdeaKeys, "The qufc", FromHex("A826FD8CE53B855F")},
    {"Sp80067TdeaBlock2", true, kTdeaKeys, "k brown ", FromHex("CCE21C8112256FE6")},
    {"Sp80067TdeaBlock3", true, kTdeaKeys, "fox jump", FromHex("68D5C05DD9B6B900")},
};

class DESKnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

// FIPS 81 (DES modes of operation, appendix B) and NIST SP 800-67 (TDEA example).
TEST_P(DESKnownAnswerTest, EnciphersTheKnownAnswer) {
  // With a zero IV the first CBC block equals plain ECB, which lets the one-block ECB vectors run
  // through a chaining stage. In the CBC row the XOR is done by hand: 'N' is 4E, and 4E XOR 12
  // gives the leading 5C.
  const KnownAnswer& k = GetParam();
  TMemoryStream target;
  if (k.tripleDes) {
    TDESEde3CbcCryptoOutput stage(false, target);
    stage.SetEncrypt(true);
    SetKeys(stage.Keys(), k.keys);
    RunThrough(stage, k.plain);
  } else {
    TDESCryptoOutput stage(target);
    stage.SetEncrypt(true);
    stage.Key().SetKey(KeySpan(k.keys));
    RunThrough(stage, k.plain);
  }
  // Only the leading bytes are compared, as the output goes on past the vector when the stage is
  // finished.
  EXPECT_EQ(ContentOf(target).substr(0, k.cipher.size()), k.cipher);
}

INSTANTIATE_TEST_SUITE_P(Nist, DESKnownAnswerTest, ::testing::ValuesIn(kKnownAnswers),
                         [](const auto& row) { return std::string(row.param.name); });

class PaddingTest : public ::testing::TestWithParam<size_t> {};

// What the office reads: IV in clear, the chained blocks, then the final block with r data
// bytes, filler and r as its last byte; deciphered here by OpenSSL's EVP cipher.
TEST_P(PaddingTest, OfficeReadsTheInputBack) {
  const size_t length = GetParam();
  const std::string plain = PatternBytes(length);
  TMemoryStream target;
  std::string keys;
  {
    TDESEde3CbcCryptoOutput stage(true, target);
    stage.SetEncrypt(true);
    // The keys were generated by the constructor, so they have to be copied out while the stage
    // still exists.
    keys = KeysOf(stage.Keys());
    RunThrough(stage, plain);
  }
  const std::string cipher = ContentOf(target);
  // Eight bytes of IV, the whole blocks, and a final block that is written even when nothing is
  // left over: length 8 and length 9 both give 24, length 0 gives 16. This is an ASSERT because
  // the substr and back calls below need that much output.
  ASSERT_EQ(cipher.size(), 8 * (length / 8) + 16);
  const std::string padded = test::DecipherEde3Cbc(keys, cipher.substr(0, 8), cipher.substr(8));
  EXPECT_EQ(static_cast<unsigned char>(padded.back()), length % 8);
  EXPECT_EQ(padded.substr(0, length), plain);
  EXPECT_EQ(test::RemoveFinalBlock(padded), plain);
}

// The lengths sit on and to either side of block boundaries, so the remainders 0, 1 and 7 all
// occur, along with empty input.
INSTANTIATE_TEST_SUITE_P(Lengths, PaddingTest,
                         ::testing::Values(0, 1, 7, 8, 9, 4097, 8191, 8192, 8193, 20000));

TEST(TDESEde3CbcCryptoOutputTest, ChainingContinuesAcrossWritesAndPasses) {
  // 20000 is a multiple of 8, so the final block carries no data and removing it leaves exactly
  // the bytes the reference produces.
  const std::string plain = PatternBytes(20000);
  auto cipherOf = [&](size_t piece) {
    TMemoryStream target;
    TDESEde3CbcCryptoOutput stage(false, target);
    stage.SetEncrypt(true);
    SetKeys(stage.Keys(), kTdeaKeys);
    RunThrough(stage, plain, piece);
    const std::string all = ContentOf(target);
    return all.substr(0, all.size() - 8);  // the final block holds random filler
  };
  const std::string whole = cipherOf(0);
  EXPECT_EQ(whole, test::EncipherEde3Cbc(kTdeaKeys, std::string(8, '\0'), plain));
  // Pieces of 1, 7 and 9 split blocks between writes; the stage must carry the partial block and
  // the chain value over for the results to match.
  for (size_t piece : std::initializer_list<size_t>{1, 7, 8, 9, 4096, 8192, 8193})
    EXPECT_EQ(cipherOf(piece), whole) << piece;
}

TEST(TDESEde3CbcCryptoOutputTest, IVIsRandomAndTheChainStartsFromIt) {
  TMemoryStream first, second;
  std::string keys;
  {
    TDESEde3CbcCryptoOutput a(true, first), b(true, second);
    a.SetEncrypt(true);
    b.SetEncrypt(true);
    // The generated keys are overwritten with the same bundle in both stages, leaving the IV as
    // the only thing that can make the outputs differ.
    SetKeys(a.Keys(), kTdeaKeys);
    SetKeys(b.Keys(), kTdeaKeys);
    RunThrough(a, "same plaintext, same keys");
    RunThrough(b, "same plaintext, same keys");
  }
  EXPECT_NE(ContentOf(first).substr(0, 8), ContentOf(second).substr(0, 8));
  EXPECT_EQ(test::OpenCiphertext(kTdeaKeys, ContentOf(first)), "same plaintext, same keys");
}

TEST(TDESEde3CbcCryptoOutputTest, StageDestroyedUnfinishedStillWritesTheFinalBlock) {
  TMemoryStream target;
  std::string keys;
  {
    TDESEde3CbcCryptoOutput stage(true, target);
    stage.SetEncrypt(true);
    keys = KeysOf(stage.Keys());
    // Three bytes do not fill a block, so they wait in the stage until its destructor runs at the
    // closing brace. The target must outlive the stage and be read after that point.
    stage.Write("abc", 3);
  }
  EXPECT_EQ(test::OpenCiphertext(keys, ContentOf(target)), "abc");
}

struct KeyChangeCase {
  const char* name;
  std::string newKey2;
  bool refused;
};

void PrintTo(const KeyChangeCase& row, std::ostream* out) { *out << row.name; }

class KeyChangeTest : public ::testing::TestWithParam<KeyChangeCase> {};

// A key set after the first pass takes effect from the next pass on, and a refused one stops
// the cipher there, though the stage keeps its keyed cipher between passes.
TEST_P(KeyChangeTest, KeySetBetweenPassesCountsFromTheNextPass) {
  const KeyChangeCase& c = GetParam();
  // The first part fills the buffer exactly, which triggers a pass; the further 96 bytes, twelve
  // blocks, wait for the flush.
  const std::string plain = PatternBytes(TDESCryptoOutput::kCapacity + 96);
  const std::string first = plain.substr(0, TDESCryptoOutput::kCapacity);
  TMemoryStream target;
  TDESEde3CbcCryptoOutput stage(false, target);
  stage.SetEncrypt(true);
  SetKeys(stage.Keys(), kTdeaKeys);
  ASSERT_EQ(stage.Write(first.data(), static_cast<int32_t>(first.size())),
            static_cast<int32_t>(first.size()));
  // Guards the premise of the test: had the first pass not run yet, the new key would apply to all
  // of the data and the comparison would mean nothing.
  ASSERT_EQ(target.Size(), static_cast<int64_t>(first.size())) << "no pass ran";
  if (c.refused) {
    EXPECT_THROW(stage.Keys().Key2().SetKey(KeySpan(c.newKey2)), EDESCryptoOutput);
  } else {
    stage.Keys().Key2().SetKey(KeySpan(c.newKey2));
  }
  stage.Write(plain.data() + first.size(), 96);
  if (c.refused) {
    // The write above merely buffered its bytes, so the refused key shows up here, when the pass
    // needs the cipher.
    EXPECT_EQ(MessageOf<EDESCryptoOutput>([&] { stage.Flush(true); }), "Invalid DES key");
    return;
  }
  stage.Flush(true);
  const std::string expectedFirst = test::EncipherEde3Cbc(kTdeaKeys, std::string(8, '\0'), first);
  std::string changedKeys = kTdeaKeys;
  changedKeys.replace(8, 8, c.newKey2);
  // Changing a key does not restart the chain: the last cipher block of the first pass serves as
  // the IV for the second.
  const std::string expectedNext = test::EncipherEde3Cbc(
      changedKeys, expectedFirst.substr(expectedFirst.size() - 8), plain.substr(first.size()));
  EXPECT_EQ(ContentOf(target).substr(0, plain.size()), expectedFirst + expectedNext);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyChangeTest,
    ::testing::Values(KeyChangeCase{"AnotherKey", FromHex("FEDCBA9876543210"), false},
                      KeyChangeCase{"WeakKey", FromHex("0101010101010101"), true}),
    [](const auto& row) { return std::string(row.param.name); });

class DecipherTest : public ::testing::TestWithParam<size_t> {};

TEST_P(DecipherTest, OwnDecipheringDirectionGivesBackTheInput) {
  const std::string plain = PatternBytes(GetParam());
  TMemoryStream cipher, back;
  std::string keys;
  {
    TDESEde3CbcCryptoOutput stage(true, cipher);
    stage.SetEncrypt(true);
    keys = KeysOf(stage.Keys());
    RunThrough(stage, plain);
  }
  // Writing left the position at the end, and the reader copies from the current position.
  cipher.SetPosition(0);
  TDESEde3CbcCryptoOutput reader(true, back);
  SetKeys(reader.Keys(), keys);
  // CopyFrom also finishes the stage, so no Flush(true) is needed before the result is compared.
  reader.CopyFrom(cipher, -1);
  EXPECT_EQ(ContentOf(back), plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DecipherTest, ::testing::Values(0, 5, 8, 8184, 8192, 30001));

TEST(TDESEde3CbcCryptoOutputTest, DecipheringRefusesAPartialBlock) {
  // An IV, two whole blocks and three stray bytes. Write accepts them, since more input could
  // still complete the block; the flush is what refuses.
  const std::string cipher = PatternBytes(8 + 16 + 3);
  TMemoryStream back;
  TDESEde3CbcCryptoOutput reader(true, back);
  SetKeys(reader.Keys(), kTdeaKeys);
  reader.Write(cipher.data(), static_cast<int32_t>(cipher.size()));
  EXPECT_EQ(MessageOf<EDESCryptoOutput>([&] { reader.Flush(true); }), "Invalid input or wrong key");
}

TEST(TDESEde3CbcCryptoOutputTest, DecipheringRefusesAFinalCountOfEightOrMore) {
  const std::string iv = PatternBytes(8);
  const std::string cipher =
      iv + test::EncipherEde3Cbc(kTdeaKeys, iv, "1234567" + std::string(1, '\x08'));
  TMemoryStream back;
  TDESEde3CbcCryptoOutput reader(true, back);
  SetKeys(reader.Keys(), kTdeaKeys);
  reader.Write(cipher.data(), static_cast<int32_t>(cipher.size()));
  // The text differs from the partial-block message by its "[s]", so the two refusals can be told
  // apart.
  EXPECT_EQ(MessageOf<Exception>([&] { reader.Flush(true); }), "Invalid input or wrong key[s]");
}

struct ShortTargetCase {
  const char* name;
  // For 100 bytes the triple-DES stage writes the IV up to offset 8, twelve blocks up to 104 and
  // the final block up to 112. Limits of 4, 50 and 108 therefore fall in each of these parts in
  // turn.
  int64_t limit;
  bool tripleDes;
};

void PrintTo(const ShortTargetCase& row, std::ostream* out) { *out << row.name; }

class ShortTargetTest : public ::testing::TestWithParam<ShortTargetCase> {};

TEST_P(ShortTargetTest, TargetTakingFewerBytesFailsTheStage) {
  const ShortTargetCase& c = GetParam();
  TRefusingStream target(c.limit);
  // Declared after the target so that it is destroyed first, as a stage may still write when it is
  // destroyed.
  std::unique_ptr<TDESCryptoOutput> stage;
  if (c.tripleDes) {
    stage = std::make_unique<TDESEde3CbcCryptoOutput>(true, target);
  } else {
    stage = std::make_unique<TDESCryptoOutput>(target);
  }
  stage->SetEncrypt(true);
  const std::string plain = PatternBytes(100);
  // The 100 bytes stay in the buffer, so the short target is not noticed until the flush.
  stage->Write(plain.data(), 100);
  EXPECT_EQ(MessageOf<EDESCryptoOutput>([&] { stage->Flush(true); }), "Some output not written");
}

INSTANTIATE_TEST_SUITE_P(Targets, ShortTargetTest,
                         ::testing::Values(ShortTargetCase{"IVRefused", 4, true},
                                           ShortTargetCase{"BlocksRefused", 50, true},
                                           ShortTargetCase{"FinalBlockRefused", 108, true},
                                           ShortTargetCase{"SingleDesBlocksRefused", 50, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sekuvo
