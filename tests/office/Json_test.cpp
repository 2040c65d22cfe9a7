// JSON strings for show --json: every byte sequence gives valid JSON (RFC 8259, section 7).
#include "office/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace sekuvo::test {
namespace {

struct JsonCase {
  std::string text;
  std::string json;
};

void PrintTo(const JsonCase& param, std::ostream* os) {
  *os << ::testing::PrintToString(param.text);
}

class JsonText : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonText, IsEscaped) { EXPECT_EQ(office::JsonString(GetParam().text), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(
    Strings, JsonText,
    ::testing::Values(JsonCase{"", "\"\""}, JsonCase{"R&D <x> ~", "\"R&D <x> ~\""},
                      JsonCase{"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
                      JsonCase{"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
                      JsonCase{std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\x7F\""},
                      JsonCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                               "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
                      JsonCase{"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
                      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form,
                      // a surrogate.
                      JsonCase{"a\x80z", "\"a\xEF\xBF\xBDz\""},
                      JsonCase{"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      JsonCase{"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      JsonCase{"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}));

}  // namespace
}  // namespace sekuvo::test
