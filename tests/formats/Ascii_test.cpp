/*
 * Checks the ASCII text helpers against tables of inputs and expected results, one table for each
 * group of functions. The rows sit on the edges of the character ranges, where a wrong comparison
 * shows first, and use the bytes of a UTF-8 letter to show that text beyond ASCII passes through
 * unchanged. Functions that should agree, such as the comparison and the equality test, are run on
 * the same rows.
 */
#include "formats/Ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sekuvo::os {
namespace {

// "é" in UTF-8: bytes outside ASCII are neither letters nor digits nor blanks.
constexpr std::string_view kEAcute = "\xC3\xA9";

TEST(Ascii, CaseChangesOnlyAsciiLetters) {
  struct Case {
    std::string text, upper, lower;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Sekuvo 1.0_x", "SEKUVO 1.0_X", "sekuvo 1.0_x"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of the letters
      {"caf" + std::string(kEAcute), "CAF" + std::string(kEAcute), "caf" + std::string(kEAcute)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiUpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(AsciiLowerCase(c.text), c.lower) << c.text;
  }
  EXPECT_TRUE(IsAsciiLetter('z'));
  // As a plain char 0xC3 is negative where char is signed, so a range check or table lookup must
  // cope with that.
  EXPECT_FALSE(IsAsciiLetter(kEAcute[0]));
  EXPECT_FALSE(IsAsciiDigit(kEAcute[1]));
}

TEST(Ascii, ComparisonIgnoresTheCaseOfAsciiLettersOnly) {
  struct Case {
    std::string_view a, b;
    int order;  // the sign of the comparison
  };
  const Case cases[] = {
      {"PubKey", "PUBKEY", 0},
      {"", "", 0},
      {"abc", "ABD", -1},
      {"ab", "AB c", -1},        // a text sorts before what continues it
      {"_", "a", 1},             // letters compare as upper case, and '_' lies above 'Z'
      {"z", kEAcute, -1},        // other bytes compare as unsigned values
      {kEAcute, "\xC3\x89", 1},  // "é" and "É" differ
  };
  for (const Case& c : cases) {
    const int order = CompareAsciiText(c.a, c.b);
    // Only the sign of the result is fixed: 7 becomes 1 - 0 = 1 and -7 becomes 0 - 1 = -1, so the
    // function may return any magnitude.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(SameAsciiText(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(StartsWithAsciiText("HEX(2):41", "hex"));
  EXPECT_TRUE(StartsWithAsciiText("hex", ""));
  EXPECT_FALSE(StartsWithAsciiText("he", "hex"));
  EXPECT_FALSE(StartsWithAsciiText("dword:1", "hex"));
}

TEST(Ascii, TrimmingTakesBlanksOrAllControlsFromTheEnds) {
  struct Case {
    std::string text, blanks, left, right, controls;
  };
  // Blanks are space and tab; line breaks and other control bytes go only with the fourth
  // function, which leaves 0x7F alone. The texts with a zero byte are built with their length, 3,
  // because a plain literal would end at its first byte.
  const Case cases[] = {
      {"", "", "", "", ""},
      {" \t", "", "", "", ""},
      {" a b\t", "a b", "a b\t", " a b", "a b"},
      {"\r\n key = 1 \r\n", "\r\n key = 1 \r\n", "\r\n key = 1 \r\n", "\r\n key = 1 \r\n",
       "key = 1"},
      {std::string("\0x\x1F", 3), std::string("\0x\x1F", 3), std::string("\0x\x1F", 3),
       std::string("\0x\x1F", 3), "x"},
      {"\x7F" + std::string(kEAcute), "\x7F" + std::string(kEAcute), "\x7F" + std::string(kEAcute),
       "\x7F" + std::string(kEAcute), "\x7F" + std::string(kEAcute)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimBlanks(c.text), c.blanks) << c.text;
    EXPECT_EQ(TrimLeftBlanks(c.text), c.left) << c.text;
    EXPECT_EQ(TrimRightBlanks(c.text), c.right) << c.text;
    EXPECT_EQ(TrimSpaceAndControls(c.text), c.controls) << c.text;
  }
}

TEST(Ascii, HexDigitsOfEitherCase) {
  struct Case {
    char digit;
    int value;  // -1: not a hexadecimal digit
  };
  // The characters that give -1 include the direct neighbours of the three digit ranges: '/' and
  // ':' around 0-9, '@' and 'G' around A-F, '`' and 'g' around a-f.
  const Case cases[] = {{'0', 0},  {'9', 9},  {'a', 10},  {'A', 10},       {'f', 15},
                        {'F', 15}, {'/', -1}, {':', -1},  {'@', -1},       {'G', -1},
                        {'`', -1}, {'g', -1}, {'\0', -1}, {kEAcute[0], -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(HexDigitValue(c.digit), c.value) << c.digit;
    EXPECT_EQ(IsHexDigit(c.digit), c.value >= 0) << c.digit;
  }
  EXPECT_TRUE(IsHexText("0123456789abcdefABCDEF"));
  // An empty text passes, so a caller that needs at least one digit must check the length itself.
  EXPECT_TRUE(IsHexText(""));
  EXPECT_FALSE(IsHexText("12 4"));
  EXPECT_FALSE(IsHexText("0x12"));
}

TEST(Ascii, HexDigitOfTheLowFourBits) {
  struct Case {
    unsigned value;
    char upper, lower;
  };
  // Higher bits are dropped: 0xAB keeps 0xB, which is 11 and gives 'B', and 0x10 keeps 0.
  const Case cases[] = {{0, '0', '0'},  {9, '9', '9'},    {10, 'A', 'a'},
                        {15, 'F', 'f'}, {0x10, '0', '0'}, {0xAB, 'B', 'b'}};
  for (const Case& c : cases) {
    EXPECT_EQ(UpperHexDigit(c.value), c.upper) << c.value;
    EXPECT_EQ(LowerHexDigit(c.value), c.lower) << c.value;
  }
}

}  // namespace
}  // namespace sekuvo::os
