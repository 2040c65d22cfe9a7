/*
 * Runs a table of byte strings through the hexadecimal converters and compares the text exactly. A
 * negative lineLength in a row selects BinToHex, whose text has no line breaks; any other value
 * goes to BinToHexLines, where a short last line ends in CR LF too.
 */
#include "securedoc/Hex2Bin.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/securedoc/support/TestStreams.h"

namespace sekuvo {
namespace {

using test::PatternBytes;
using test::ToHex;

struct HexCase {
  const char* name;
  std::string bytes;
  bool reversed;
  int32_t lineLength;  // -1: BinToHex
  std::string text;
};

// A last piece shorter than perLine still gets its CR LF, and empty hex gives no line. perLine
// must be above 0, or the loop would not advance.
std::string Lines(const std::string& hex, size_t perLine) {
  std::string text;
  for (size_t at = 0; at < hex.size(); at += perLine) text += hex.substr(at, perLine) + "\r\n";
  return text;
}

// These stand before kCases because its rows are built from them at start-up, in order of
// definition. 32 bytes make 64 digits, exactly one default line; 33 leave 2 digits for a second.
const std::string k32 = PatternBytes(32);
const std::string k33 = PatternBytes(33);
const std::string k256 = PatternBytes(256);

const HexCase kCases[] = {
    {"PairReversed", std::string("\x01\x02", 2), true, -1, "0201"},
    {"PairInOrder", std::string("\x01\x02", 2), false, -1, "0102"},
    {"HighDigitFirst", std::string("\x00\xAB\xFF", 3), false, -1, "00ABFF"},
    {"NoBytes", "", false, -1, ""},
    {"OneFullDefaultLine", k32, false, 0, ToHex(k32) + "\r\n"},
    {"FullLineAndShortLine", k33, false, 0,
     ToHex(k33).substr(0, 64) + "\r\n" + ToHex(k33).substr(64) + "\r\n"},
    {"NoBytesNoLines", "", false, 0, ""},
    {"ShortLines", std::string("\x00\x01\x02", 3), false, 4, "0001\r\n02\r\n"},
    {"WrappedKeyForm", k256, true, 64, Lines(ToHex(std::string(k256.rbegin(), k256.rend())), 64)},
};

TEST(Hex2BinTest, Table) {
  for (const HexCase& c : kCases) {
    // Starts non-empty so that a call which appends, or returns early on no bytes, fails its row.
    std::string text = "stale";
    if (c.lineLength < 0) {
      BinToHex(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.reversed, text);
    } else {
      BinToHexLines(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.reversed, c.lineLength,
                    text);
    }
    EXPECT_EQ(text, c.text) << c.name;
  }
}

}  // namespace
}  // namespace sekuvo
