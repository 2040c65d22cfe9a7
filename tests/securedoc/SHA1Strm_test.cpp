/*
 * Checks the hashing output stream against published SHA-1 digests and against itself: the same
 * bytes in other piece sizes, through CopyFrom, or in front of a target stream must give the same
 * digest. DigestOf is the yardstick for the later tests, so the known digests are what anchors
 * them. The digest is fixed by Flush(true); until then its text is empty.
 */
#include "securedoc/SHA1Strm.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/securedoc/support/TestStreams.h"

namespace sekuvo {
namespace {

using test::ContentOf;
using test::Fill;
using test::PatternBytes;
using test::TRefusingStream;

std::string DigestOf(const std::string& data, size_t piece = 0) {
  TSHA1DigestOutput digest;
  // One more than the size sends everything in one Write and keeps the step above 0 for empty
  // data, where the loop is skipped and Flush(true) alone yields the digest of no bytes.
  if (piece == 0) piece = data.size() + 1;
  for (size_t at = 0; at < data.size(); at += piece) {
    const size_t n = std::min(piece, data.size() - at);
    digest.Write(data.data() + at, static_cast<int32_t>(n));
  }
  digest.Flush(true);
  return digest.DigestText();
}

struct KnownDigest {
  const char* name;
  std::string message;
  const char* digest;
};

// FIPS 180-2, appendix A (one-block, multi-block and long message); the empty message from
// the NIST CAVP SHA-1 short-message vectors (Len = 0).
const KnownDigest kFips180[] = {
    {"abc", "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"448bit", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
    {"MillionA", std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    {"Empty", "", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
};

TEST(TSHA1DigestOutputTest, KnownDigests) {
  for (const KnownDigest& k : kFips180) EXPECT_EQ(DigestOf(k.message), k.digest) << k.name;
}

class DigestSplitTest : public ::testing::TestWithParam<size_t> {};

TEST_P(DigestSplitTest, PiecesGiveTheSameDigest) {
  const std::string data = PatternBytes(10000);
  EXPECT_EQ(DigestOf(data, GetParam()), DigestOf(data));
}

// Sizes on either side of 64, SHA-1's block length, and of 2048, with larger ones. In pieces of
// 2049 the 10000 bytes arrive as four full pieces and one of 1804.
INSTANTIATE_TEST_SUITE_P(PieceSizes, DigestSplitTest,
                         ::testing::Values(1, 63, 64, 2047, 2048, 2049, 5000));

TEST(TSHA1DigestOutputTest, DigestTextIsEmptyUntilFinished) {
  TSHA1DigestOutput digest;
  digest.Write("abc", 3);
  EXPECT_FALSE(digest.Finished());
  EXPECT_EQ(digest.DigestText(), "");
  // Flush(false) passes bytes on without ending the message, so the text must still be empty.
  digest.Flush(false);
  EXPECT_EQ(digest.DigestText(), "");
  digest.Flush(true);
  EXPECT_TRUE(digest.Finished());
  EXPECT_EQ(digest.DigestText(), kFips180[0].digest);
  EXPECT_EQ(digest.Digest()[0], 0xA9);
}

TEST(TSHA1DigestOutputTest, CopyFromHashesAndPassesTheBytesToTheTarget) {
  const std::string data = PatternBytes(9000);
  TMemoryStream source, target;
  Fill(source, data);
  TSHA1DigestOutput digest(&target);
  // No Flush follows: CopyFrom must itself finish the digest, or the text compared below would be
  // empty.
  EXPECT_EQ(digest.CopyFrom(source, -1), 9000);
  EXPECT_EQ(ContentOf(target), data);
  EXPECT_EQ(digest.DigestText(), DigestOf(data));
}

TEST(TSHA1DigestOutputTest, BytesAfterFinishingReachTheTargetButNotTheDigest) {
  TMemoryStream target;
  TSHA1DigestOutput digest(&target);
  digest.Write("abc", 3);
  digest.Flush(true);
  digest.Write("def", 3);
  digest.Flush(true);
  EXPECT_EQ(ContentOf(target), "abcdef");
  EXPECT_EQ(digest.DigestText(), kFips180[0].digest);
}

TEST(TSHA1DigestOutputTest, DigestCoversExactlyTheBytesTheTargetTook) {
  // Refused bytes stay buffered and are offered again: they must not be hashed twice.
  TRefusingStream target(3000);
  TSHA1DigestOutput digest(&target);
  // Five writes of 1000 bytes meet a target that ends up holding 3000, so neither flush may bring
  // the other 2000 into the digest.
  const std::string data = PatternBytes(5000);
  for (size_t at = 0; at < data.size(); at += 1000) digest.Write(data.data() + at, 1000);
  digest.Flush(false);
  digest.Flush(true);
  EXPECT_EQ(ContentOf(target), data.substr(0, 3000));
  EXPECT_EQ(digest.DigestText(), DigestOf(data.substr(0, 3000)));
}

}  // namespace
}  // namespace sekuvo
