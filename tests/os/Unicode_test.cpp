/*
 * Checks the UTF-8 and UTF-16 conversions, which treat bad input differently: decoding refuses
 * malformed bytes with a result that tests false, while encoding puts U+FFFD in place of a lone
 * surrogate.
 */
#include "os/Unicode.h"

#include <gtest/gtest.h>

namespace sekuvo::os {
namespace {

TEST(Unicode, RoundTripsEveryPlane) {
  // One, two, three and four UTF-8 bytes: A, ©, €, and U+1F600 as a surrogate pair.
  const std::string text = "A\xC2\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const auto wide = Utf8ToUtf16(text);
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, (std::u16string{u'A', 0x00A9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(*wide), text);
}

TEST(Unicode, RefusesMalformedUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // C0 AF would decode to 0x2F, a slash spelled in two bytes where one suffices. F4 90 80 80 would
  // give 0x110000, one past the last code point.
  for (const Case& c :
       {Case{"lone continuation byte", "\x80"}, Case{"truncated sequence", "\xE2\x82"},
        Case{"overlong slash", "\xC0\xAF"}, Case{"overlong three bytes", "\xE0\x80\xAF"},
        Case{"encoded surrogate", "\xED\xA0\x80"}, Case{"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        Case{"invalid lead byte", "\xFF"}, Case{"Latin-1 text", "caf\xE9"}}) {
    EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.what;
    EXPECT_FALSE(Utf8ToUtf16(c.bytes)) << c.what;
  }
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
}

TEST(Unicode, LoneSurrogatesBecomeTheReplacementCharacter) {
  // The literal is split because a hex escape takes in all hex digits after it, so \xBD would
  // swallow the b.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace sekuvo::os
