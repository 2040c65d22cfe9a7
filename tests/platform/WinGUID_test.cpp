/*
 * Checks that a GUID is written as upper-case hexadecimal groups in braces and that two new ones
 * differ.
 */
#include "platform/WinGUID.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sekuvo {
namespace {

TEST(WinGUID, TextIsUpperCaseGroupsInBraces) {
  // The last eight bytes print in order, split two and six, so 00 01 forms the fourth group.
  const TGUID guid{0x0123ABCD, 0x89AB, 0xCDEF, {0x00, 0x01, 0xA2, 0x03, 0x04, 0x05, 0xF6, 0x07}};
  EXPECT_EQ(GuidToText(guid), "{0123ABCD-89AB-CDEF-0001-A2030405F607}");
  EXPECT_EQ(GuidToText(TGUID{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(WinGUID, NewGuidsDifferAndHaveTheTextForm) {
  const std::string first = GuidToText(NewGuid());
  const std::string second = GuidToText(NewGuid());
  EXPECT_NE(first, second);
  EXPECT_THAT(first, ::testing::MatchesRegex(
                         "\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}"));
}

}  // namespace
}  // namespace sekuvo
