#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "os/System.h"

namespace sekuvo::os {
namespace {

TEST(CreateGuidTest, IsARandomVersion4Guid) {
  std::set<std::tuple<uint32_t, uint16_t, uint16_t, std::array<uint8_t, 8>>> seen;
  for (int i = 0; i < 64; ++i) {
    Guid guid;
    ASSERT_TRUE(CreateGuid(guid));
    // RFC 4122 section 4.4: version 4 in data3, variant binary 10 in data4[0].
    EXPECT_EQ(guid.data3 >> 12, 4);
    EXPECT_EQ(guid.data4[0] >> 6, 2);
    EXPECT_TRUE(seen.emplace(guid.data1, guid.data2, guid.data3, guid.data4).second);
  }
}

TEST(GetSystemRandomBytesTest, FillsLargeBuffersCompletely) {
  // Larger than one getrandom call returns at once; a byte that stays zero over the whole
  // buffer is as good as impossible if every byte was written.
  std::vector<uint8_t> buffer(1 << 22);
  ASSERT_TRUE(GetSystemRandomBytes(buffer));
  std::vector<uint8_t> tail(buffer.end() - 64, buffer.end());
  EXPECT_NE(tail, std::vector<uint8_t>(64, 0));
  EXPECT_TRUE(GetSystemRandomBytes({}));
}

}  // namespace
}  // namespace sekuvo::os
