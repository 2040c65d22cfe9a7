// The character references of an envelope's fields: what the program's escaping writes is
// decoded, everything else stays as written, and a value of megabytes without references is
// read in one pass (a search for each "&" running to the value's end made such a value take
// minutes).
#include "office/SecMsgRd.h"

#include <gtest/gtest.h>

#include <string>

namespace sekuvo::test {
namespace {

struct ReferenceCase {
  std::string value;
  std::string text;
};

// Long values by their size and their end, so that every case has a name of its own.
void PrintTo(const ReferenceCase& param, std::ostream* os) {
  const std::string& value = param.value;
  if (value.size() <= 40) {
    *os << ::testing::PrintToString(value);
  } else {
    *os << value.size() << " bytes ending "
        << ::testing::PrintToString(value.substr(value.size() - 8));
  }
}

class References : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(References, AreDecoded) {
  EXPECT_EQ(office::DecodeReferences(GetParam().value), GetParam().text);
}

const std::string kLong(4 << 20, 'a');

INSTANTIATE_TEST_SUITE_P(
    Values, References,
    ::testing::Values(ReferenceCase{"", ""}, ReferenceCase{"R&D", "R&D"},
                      ReferenceCase{"caf&#xE9;", "caf\xC3\xA9"},
                      ReferenceCase{"&#x20AC;&#x41;",
                                    "\xE2\x82\xAC"
                                    "A"},
                      // A surrogate pair, and a lone surrogate as Windows converts it.
                      ReferenceCase{"&#xD83D;&#xDE00;", "\xF0\x9F\x98\x80"},
                      ReferenceCase{"&#xD83D;x", "\xEF\xBF\xBDx"},
                      // No digits, five digits, a digit that is none, no ";".
                      ReferenceCase{"&#x;", "&#x;"}, ReferenceCase{"&#x10000;", "&#x10000;"},
                      ReferenceCase{"&#x4G;", "&#x4G;"}, ReferenceCase{"&#x41", "&#x41"},
                      ReferenceCase{"&#x41 ;", "&#x41 ;"}, ReferenceCase{kLong, kLong},
                      ReferenceCase{kLong + "&#x41;", kLong + "A"},
                      ReferenceCase{std::string(1 << 20, '&') + "#x41;",
                                    std::string((1 << 20) - 1, '&') + "A"}));

}  // namespace
}  // namespace sekuvo::test
