/*
 * Checks how `%NAME%` references in a text are replaced from the environment and how single
 * variables are read. ScopedEnv objects set up the variables that the cases name.
 */
#include <gtest/gtest.h>

#include "os/Files.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

struct ExpandCase {
  const char* text;
  const char* expected;
};

void PrintTo(const ExpandCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text) << " -> " << ::testing::PrintToString(c.expected);
}

class ExpandEnvironmentStringsTest : public ::testing::TestWithParam<ExpandCase> {
 protected:
  test::ScopedEnv program_{"SEKUVO_TEST_PROGRAM", "/opt/mail"};
  test::ScopedEnv empty_{"SEKUVO_TEST_EMPTY", ""};
  // The third argument makes the variable unset rather than empty, a difference that expansion
  // depends on.
  test::ScopedEnv unknown_{"SEKUVO_TEST_UNKNOWN", "", true};
};

TEST_P(ExpandEnvironmentStringsTest, ExpandsKnownNamesOnly) {
  EXPECT_EQ(ExpandEnvironmentStrings(GetParam().text), GetParam().expected);
}

// A variable set to empty disappears with its percent signs, but an unset one stays as written. In
// `50% of %SEKUVO_TEST_PROGRAM` the two signs enclose ` of `, which names no variable, and the
// name after them has no closing sign, so the text stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpandEnvironmentStringsTest,
    ::testing::Values(ExpandCase{"", ""}, ExpandCase{"plain text", "plain text"},
                      ExpandCase{"%SEKUVO_TEST_PROGRAM%\\bin", "/opt/mail\\bin"},
                      ExpandCase{"a%SEKUVO_TEST_PROGRAM%b%SEKUVO_TEST_PROGRAM%c",
                                 "a/opt/mailb/opt/mailc"},
                      ExpandCase{"[%SEKUVO_TEST_EMPTY%]", "[]"},
                      ExpandCase{"%SEKUVO_TEST_UNKNOWN%/x", "%SEKUVO_TEST_UNKNOWN%/x"},
                      ExpandCase{"100%% sure", "100%% sure"},
                      ExpandCase{"50% of %SEKUVO_TEST_PROGRAM", "50% of %SEKUVO_TEST_PROGRAM"},
                      ExpandCase{"%SEKUVO_TEST_PROGRAM", "%SEKUVO_TEST_PROGRAM"},
                      ExpandCase{"%", "%"},
                      // Names keep their case, as the environment does on this platform.
                      ExpandCase{"%sekuvo_test_program%", "%sekuvo_test_program%"}));

TEST(GetEnvironmentVariableTest, EmptyWhenUnset) {
  test::ScopedEnv set("SEKUVO_TEST_VALUE", "value");
  test::ScopedEnv unset("SEKUVO_TEST_UNKNOWN", "", true);
  EXPECT_EQ(GetEnvironmentVariable("SEKUVO_TEST_VALUE"), "value");
  // Here unset and empty give the same result, so callers cannot tell them apart.
  EXPECT_EQ(GetEnvironmentVariable("SEKUVO_TEST_UNKNOWN"), "");
}

}  // namespace
}  // namespace sekuvo::os
