#include "formats/Unicode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>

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
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
}

// Code page 1252 is a one-to-one map of the 256 bytes onto characters: 0x80 to 0x9F are the
// page's own (not Latin-1's control characters), the five unassigned ones map to U+0081 etc.
TEST(Unicode, CodePage1252MapsEveryByteAndBack) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {{0x41, "A"},        {0x80, "\xE2\x82\xAC"}, {0x81, "\xC2\x81"},
               {0x8A, "\xC5\xA0"}, {0x8D, "\xC2\x8D"},     {0x8F, "\xC2\x8F"},
               {0x90, "\xC2\x90"}, {0x99, "\xE2\x84\xA2"}, {0x9D, "\xC2\x9D"},
               {0x9F, "\xC5\xB8"}, {0xA0, "\xC2\xA0"},     {0xE9, "\xC3\xA9"},
               {0xFF, "\xC3\xBF"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int{c.byte};
  }
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << byte;
  }
}

TEST(Unicode, CharactersOutsideCodePage1252HaveNoByte) {
  // A CJK character, U+0080 (whose place 0x80 the euro sign holds), and U+1F600.
  for (const char* text : {"\xE4\xB8\xAD", "\xC2\x80", "a\xF0\x9F\x98\x80"}) {
    EXPECT_FALSE(Utf8ToCp1252(text)) << text;
    EXPECT_FALSE(EncodeText(text, TextEncoding::kAnsi)) << text;
  }
  // A byte that is not UTF-8 stands for its own code page 1252 character.
  EXPECT_EQ(Utf8ToCp1252("caf\xE9"), "caf\xE9");
}

// Without a mark, bytes are known by their content: a text whose bytes would read as another
// text is not written so.
TEST(Unicode, TextsThatWouldReadBackAsOthersHaveNoEncodingWithoutAMark) {
  const struct {
    const char* text;
    TextEncoding encoding;
  } cases[] = {
      {"\xC3\x83\xC2\xA9", TextEncoding::kAnsi},  // its bytes C3 A9 are UTF-8 for e-acute
      {"\xC3\xBF\xC3\xBE"
       "a",
       TextEncoding::kAnsi},  // its bytes FF FE are the UTF-16 mark
      {"\xEF\xBB\xBF"
       "a",
       TextEncoding::kUtf8},  // U+FEFF first is the UTF-8 mark
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(EncodeText(c.text, c.encoding)) << c.text;
    const std::optional<std::string> wide = EncodeText(c.text, TextEncoding::kUtf16Le);
    ASSERT_TRUE(wide);
    EXPECT_EQ(DecodeText(*wide).text, c.text);
  }
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::string text;  // UTF-8
  TextEncoding encoding;
  bool writtenBackTheSame;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.what; }

class TextFiles : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextFiles, DecodeByTheirMarkOrTheirBytes) {
  const DecodeCase& c = GetParam();
  const DecodedText decoded = DecodeText(c.bytes);
  EXPECT_EQ(decoded.text, c.text);
  EXPECT_EQ(decoded.encoding, c.encoding);
  const std::optional<std::string> encoded = EncodeText(decoded.text, decoded.encoding);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded == c.bytes, c.writtenBackTheSame);
}

std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

INSTANTIATE_TEST_SUITE_P(
    EveryEncoding, TextFiles,
    ::testing::Values(
        DecodeCase{"empty file", "", "", TextEncoding::kUtf8, true},
        DecodeCase{"ASCII", "a=1\r\n", "a=1\r\n", TextEncoding::kUtf8, true},
        DecodeCase{"UTF-8 without a mark", "caf\xC3\xA9", "caf\xC3\xA9", TextEncoding::kUtf8, true},
        DecodeCase{"UTF-8 with its mark", "\xEF\xBB\xBF\xE2\x82\xAC", "\xE2\x82\xAC",
                   TextEncoding::kUtf8WithMark, true},
        DecodeCase{"a UTF-8 mark only", "\xEF\xBB\xBF", "", TextEncoding::kUtf8WithMark, true},
        // A stray byte behind a UTF-8 mark is its code page 1252 character, written as UTF-8.
        DecodeCase{"a stray byte behind a UTF-8 mark", "\xEF\xBB\xBF\x80", "\xE2\x82\xAC",
                   TextEncoding::kUtf8WithMark, false},
        DecodeCase{"UTF-16 little-endian", Bytes({0xFF, 0xFE, 'a', 0, 0xAC, 0x20, 0x2D, 0x4E}),
                   "a\xE2\x82\xAC\xE4\xB8\xAD", TextEncoding::kUtf16Le, true},
        DecodeCase{"UTF-16 big-endian", Bytes({0xFE, 0xFF, 0, 'a', 0x20, 0xAC}), "a\xE2\x82\xAC",
                   TextEncoding::kUtf16Be, true},
        DecodeCase{"a surrogate pair", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}),
                   "\xF0\x9F\x98\x80", TextEncoding::kUtf16Le, true},
        DecodeCase{"a UTF-16 little-endian mark only", Bytes({0xFF, 0xFE}), "",
                   TextEncoding::kUtf16Le, true},
        DecodeCase{"a UTF-16 big-endian mark only", Bytes({0xFE, 0xFF}), "", TextEncoding::kUtf16Be,
                   true},
        DecodeCase{"odd-length UTF-16 loses its last byte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), "a",
                   TextEncoding::kUtf16Le, false},
        DecodeCase{"a lone surrogate", Bytes({0xFF, 0xFE, 0x00, 0xD8, 'b', 0}),
                   "\xEF\xBF\xBD"
                   "b",
                   TextEncoding::kUtf16Le, false},
        DecodeCase{"code page 1252", "caf\xE9 \x80 \x9F", "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8",
                   TextEncoding::kAnsi, true},
        // One malformed sequence makes the whole file code page 1252, the valid UTF-8 included.
        DecodeCase{"a truncated UTF-8 sequence", "\xC3\xA9\xE2\x82",
                   "\xC3\x83\xC2\xA9\xC3\xA2\xE2\x80\x9A", TextEncoding::kAnsi, true},
        DecodeCase{"unassigned bytes", "\x81\x8D\x8F\x90\x9D",
                   "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", TextEncoding::kAnsi, true}),
    [](const ::testing::TestParamInfo<DecodeCase>& row) {
      std::string name;
      for (const char* c = row.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

TEST(Unicode, ProgramTextsThatAreNotUtf8AreWrittenAsCodePage1252) {
  EXPECT_EQ(EncodeText("caf\xE9", TextEncoding::kUtf8), "caf\xC3\xA9");
  EXPECT_EQ(EncodeText("\x80", TextEncoding::kUtf16Le), Bytes({0xFF, 0xFE, 0xAC, 0x20}));
  EXPECT_EQ(Utf8ToUtf16Bytes("\x80", ByteOrder::kBigEndian), Bytes({0x20, 0xAC}));
}

}  // namespace
}  // namespace sekuvo::os
