/*
 * Looks up the program's own texts by number and its resource blocks by type and number, and
 * checks them against known contents. A lookup that finds nothing gives an empty result. One text
 * is set by the build, so its expected value is read from the CMake cache.
 */
#include "os/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "resources/StringIds.h"

namespace sekuvo::os {
namespace {

// A value of this build's CMake cache.
std::string CacheValue(const std::string& name) {
  std::ifstream cache(std::string(SEKUVO_BUILD_DIR) + "/CMakeCache.txt");
  for (std::string line; std::getline(cache, line);) {
    // A cache line reads NAME:TYPE=VALUE. The colon keeps a longer name with the same start from
    // matching, and the cut at the first '=' leaves later ones in the value.
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  }
  return {};
}

TEST(Resources, FindsTheProgramsOwnTextsByNumber) {
  EXPECT_EQ(FindOwnString(kSTitle), "Beveiligen en verzenden van de ingevulde vragenlijst");
  EXPECT_EQ(FindOwnString(kSLanguageModuleNotAvailable),
            "De taalmodule 'Sekuvo.%s' is niet beschikbaar.");
  EXPECT_EQ(FindOwnString(kSDefaultAddressRecipient), CacheValue("SEKUVO_OFFICE_ADDRESS"))
      << "set by a build option";
  EXPECT_FALSE(FindOwnString(1));
  EXPECT_FALSE(FindOwnString(65535));
}

TEST(Resources, FindsTheVersionBlockByTypeAndNumber) {
  const auto block = FindOwnResource(kResourceTypeVersion, kVersionResourceId);
  ASSERT_TRUE(block);
  // The 32-bit layout: the block's length word, then the UTF-16 key VS_VERSION_INFO.
  ASSERT_GT(block->size(), 40u);
  EXPECT_EQ(static_cast<uint8_t>((*block)[0]) | static_cast<uint8_t>((*block)[1]) << 8,
            static_cast<int>(block->size()));
  // Three 16-bit words precede the key, so it starts at byte 6.
  EXPECT_EQ(block->substr(6, 6), std::string_view("V\0S\0_\0", 6));
  EXPECT_FALSE(FindOwnResource(kResourceTypeVersion, 2));
  EXPECT_FALSE(FindOwnResource("#17", kVersionResourceId));
}

TEST(Resources, FindsThePublicKeyByTypeWithoutCase) {
  const auto key = FindOwnResource("pubkey", kPublicKeyResourceId);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->substr(0, 5), "<?xml");
  EXPECT_EQ(FindOwnResource(kResourceTypePublicKey, kPublicKeyResourceId), key);
  EXPECT_FALSE(FindOwnResource(kResourceTypePublicKey, 102));
}

}  // namespace
}  // namespace sekuvo::os
