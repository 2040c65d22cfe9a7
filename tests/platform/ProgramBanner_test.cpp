#include "platform/ProgramBanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace sekuvo {
namespace {

using ::testing::Each;
using ::testing::MatchesRegex;

// The session log's writers ask for the banner from several threads at once.
TEST(ProgramBanner, NamesTheProgramAndItsFourVersionNumbersOnEveryThread) {
  const std::string banner = GetProgramBanner();
  EXPECT_THAT(banner, MatchesRegex("sekuvo V[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::string& text : seen) threads.emplace_back([&text] { text = GetProgramBanner(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(seen, Each(banner));
}

}  // namespace
}  // namespace sekuvo
