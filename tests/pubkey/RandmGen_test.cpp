/*
 * Checks a seeded random generator by recomputing its output independently. The expected blocks
 * come from OpenSSL's MD5 over the pool and a counter, and are compared with what RandomBytes
 * writes. The KnownPool fixture overwrites the pool right after creation, which makes the output
 * predictable; the plain tests cover separate generators and nil handles. SystemSource swaps the
 * system's random source and puts the earlier one back in TearDown, so its tests must install
 * theirs through Use.
 */
#include "pubkey/RandmGen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <functional>
#include <vector>

#include "rtl/Exception.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using TBlock = std::array<uint8_t, 16>;
using test::MessageOf;

TBlock Md5(const std::vector<uint8_t>& data) {
  TBlock digest{};
  unsigned int length = 0;
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr), 1);
  return digest;
}

// MD5(pool || low 2 bytes of the counter, low byte first): the generator's output block.
TBlock ExpectedBlock(const TBlock& pool, uint32_t counter) {
  std::vector<uint8_t> input(pool.begin(), pool.end());
  // Counter 258, which is 0x0102, appends 02 and then 01. Higher bits are dropped, which is what
  // makes the blocks repeat in the end.
  input.push_back(static_cast<uint8_t>(counter & 0xFF));
  input.push_back(static_cast<uint8_t>((counter >> 8) & 0xFF));
  return Md5(input);
}

std::vector<uint8_t> Draw(const TRandomHandle& handle, size_t length) {
  std::vector<uint8_t> bytes(length);
  RandomBytes(handle, bytes.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::pair<TBlock, size_t>> pieces) {
  std::vector<uint8_t> bytes;
  for (const auto& [block, take] : pieces)
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<long>(take));
  return bytes;
}

// A generator with a known pool, so that its blocks can be recomputed.
class KnownPool : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = RandomCreate();
    for (size_t i = 0; i < pool_.size(); ++i) pool_[i] = static_cast<uint8_t>(0xA0 + i);
    handle_->Pool = pool_;
  }
  TBlock pool_{};
  TRandomHandle handle_;
};

// The first block hashes counter 1, not 0. Twenty bytes take all 16 of block 1 and 4 of block 2;
// the other 12 are dropped, and the next draw begins with block 3.
TEST_F(KnownPool, ADrawOfTwentyBytesUsesTwoBlocksAndTheNextDrawStartsAFreshBlock) {
  EXPECT_EQ(Draw(handle_, 20),
            Concat({{ExpectedBlock(pool_, 1), 16}, {ExpectedBlock(pool_, 2), 4}}));
  EXPECT_EQ(handle_->Counter, 2u);
  EXPECT_EQ(Draw(handle_, 16), Concat({{ExpectedBlock(pool_, 3), 16}}));
  EXPECT_EQ(handle_->Pool, pool_);
}

TEST_F(KnownPool, AZeroLengthDrawWritesNothingAndLeavesTheCounter) {
  uint8_t untouched = 0x5A;
  RandomBytes(handle_, &untouched, 0);
  EXPECT_EQ(untouched, 0x5A);
  EXPECT_EQ(handle_->Counter, 0u);
}

TEST_F(KnownPool, AddSeedHashesThePoolWithTheDataAndChangesAllLaterOutput) {
  const std::vector<uint8_t> seed = {0x78, 0x56, 0x34, 0x12};
  const std::vector<uint8_t> before = Draw(handle_, 16);
  // Back to zero, so that the draw after seeding hashes counter 1 just as `before` did and a
  // difference can come from the pool alone.
  handle_->Counter = 0;

  RandomAddSeed(handle_, seed.data(), seed.size());
  std::vector<uint8_t> input(pool_.begin(), pool_.end());
  input.insert(input.end(), seed.begin(), seed.end());
  EXPECT_EQ(handle_->Pool, Md5(input));
  EXPECT_NE(Draw(handle_, 16), before);
}

TEST_F(KnownPool, OutputRepeatsAfter65536BlocksBecauseOnlySixteenCounterBitsAreHashed) {
  const std::vector<uint8_t> first = Draw(handle_, 16);
  // The first draw used counter 1 and these 65535 blocks use 2 to 65536. The next one hashes
  // 65537, whose low 16 bits are 1 again.
  std::vector<uint8_t> skipped(65535 * 16);
  RandomBytes(handle_, skipped.data(), skipped.size());
  EXPECT_EQ(Draw(handle_, 16), first);
  EXPECT_EQ(handle_->Counter, 65537u);
}

TEST(RandomGenerator, TwoGeneratorsCreatedInARowDiffer) {
  TRandomHandle first = RandomCreate();
  TRandomHandle second = RandomCreate();
  EXPECT_NE(first->Pool, second->Pool);
  EXPECT_NE(Draw(first, 32), Draw(second, 32));
}

TEST(RandomGenerator, ANilHandleIsRefused) {
  TRandomHandle none;
  uint8_t byte = 0;
  for (const auto& use : {std::function<void()>([&] { RandomBytes(none, &byte, 1); }),
                          std::function<void()>([&] { RandomAddSeed(none, &byte, 1); })}) {
    EXPECT_EQ(MessageOf<Exception>(use), "Random: handle is not assigned");
  }
}

TEST(RandomGenerator, FreeLeavesTheHandleNilAndANilHandleAlone) {
  TRandomHandle handle = RandomCreate();
  RandomFree(handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_NO_THROW(RandomFree(handle));
}

// The operating system's random source, replaced for one test.
class SystemSource : public ::testing::Test {
 protected:
  void TearDown() override { detail::SetSystemRandomSource(previous_); }
  // Call it once per test: a second call would store the replacement in previous_, and TearDown
  // would then restore that.
  void Use(TSystemRandomSource source) { previous_ = detail::SetSystemRandomSource(source); }

  // Static, because the installed lambda captures nothing and so cannot reach a fixture object.
  // The values outlive a test, hence the reset before counting.
  static inline size_t requested = 0;
  static inline int calls = 0;
  TSystemRandomSource previous_ = nullptr;
};

TEST_F(SystemSource, EverySeedingMixesInAtLeast32BytesOfIt) {
  Use([](std::span<uint8_t> buffer) {
    ++calls;
    requested = buffer.size();
    for (auto& byte : buffer) byte = 0x11;
    return true;
  });
  calls = 0;
  TRandomHandle first = RandomCreate();
  TRandomHandle second = RandomCreate();
  EXPECT_EQ(calls, 2);
  EXPECT_GE(requested, 32u);
}

TEST_F(SystemSource, AFailingSourceMakesCreationFail) {
  Use([](std::span<uint8_t>) { return false; });
  EXPECT_EQ(MessageOf<Exception>([] { RandomCreate(); }),
            "Random: the system's random source failed");
}

}  // namespace
}  // namespace sekuvo
