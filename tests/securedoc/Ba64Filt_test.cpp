/*
 * Checks the text that TBase64EncodedOutput writes into another stream: its characters, line
 * breaks, blank lines and closing line. Many tests go through Encode, which sets the layout,
 * writes the input in one or more pieces, ends with Flush(true) and returns the text. The expected
 * text comes from known answers or from OpenSSL's unbroken Base64, which the tests cut into lines
 * themselves. Input sizes are chosen by line: 54 bytes fill a line of 72 characters and 48 bytes
 * one of 64. The last tests use the encoder directly, for CopyFrom, the line count, the limits of
 * the line length and a target that refuses text.
 */
#include "securedoc/Ba64Filt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "tests/securedoc/support/TestStreams.h"

namespace sekuvo {
namespace {

using test::ContentOf;
using test::Fill;
using test::PatternBytes;
using test::TRefusingStream;

// The order of the members matters: tests write {64, 100} for a line length of 64 with an empty
// line after every 100th.
struct Layout {
  int32_t lineLength = 72;
  int32_t blankLineEvery = 0;
  bool spaceBeforeBreak = false;
};

// Encodes `data` written in pieces of `piece` bytes (0: one piece).
std::string Encode(const std::string& data, const Layout& layout = {}, size_t piece = 0) {
  TMemoryStream target;
  {
    // The encoder has its own block so that it is destroyed before the target is read; anything
    // its destructor wrote would show up in the text.
    TBase64EncodedOutput encoder(target);
    encoder.SetLineLength(layout.lineLength);
    encoder.SetBlankLineEvery(layout.blankLineEvery);
    encoder.SetSpaceBeforeBreak(layout.spaceBeforeBreak);
    // A piece larger than the data makes the loop run once. Empty data skips the loop, so Write is
    // not called and Flush alone has to produce the closing line.
    if (piece == 0) piece = data.size() + 1;
    for (size_t at = 0; at < data.size(); at += piece) {
      const size_t n = std::min(piece, data.size() - at);
      EXPECT_EQ(encoder.Write(data.data() + at, static_cast<int32_t>(n)), static_cast<int32_t>(n));
    }
    EXPECT_EQ(encoder.Flush(true), 0);
  }
  return ContentOf(target);
}

// Cuts at each CR LF and drops the breaks, so "ab\r\n\r\n" gives "ab" and an empty line. Text
// after the last break is not returned but fails the check, because start then lies before the
// end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
  return lines;
}

// Plain Base64 of the bytes, by OpenSSL, without line breaks.
std::string ReferenceBase64(const std::string& data) {
  // Four characters for each started group of three bytes, plus one for the zero byte that
  // EVP_EncodeBlock adds. For 55 bytes that is 4 * 19 + 1 = 77; the function returns 76, and the
  // resize cuts the zero byte off.
  std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size()));
  text.resize(static_cast<size_t>(n));
  return text;
}

struct KnownAnswer {
  const char* input;
  const char* encoded;
};

// RFC 4648, section 10 (test vectors).
constexpr KnownAnswer kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(TBase64EncodedOutputTest, Rfc4648KnownAnswersEndWithCrLf) {
  for (const KnownAnswer& k : kRfc4648) {
    EXPECT_EQ(Encode(k.input), std::string(k.encoded) + "\r\n") << "input \"" << k.input << '"';
  }
}

// Groups that together hold every value of both 12-bit halves of a group (the first byte with
// the high half of the second, the low half of the second with the third), against OpenSSL.
TEST(TBase64EncodedOutputTest, EveryBitPatternOfAGroupIsEncoded) {
  std::string data;
  for (uint32_t v = 0; v < 65536; ++v) {
    // For v = 0x1234 the group is 12 34 12, with the halves 0x123 and 0x412. Over all v, each half
    // runs through its 4096 values.
    data += {static_cast<char>(v >> 8), static_cast<char>(v), static_cast<char>(v >> 8)};
  }
  const std::string reference = ReferenceBase64(data);
  std::string joined;
  for (const std::string& line : SplitLines(Encode(data))) joined += line;
  EXPECT_EQ(joined, reference);
}

TEST(TBase64EncodedOutputTest, FullLastLineIsFollowedByAnEmptyClosingLine) {
  // 54 bytes give 72 characters, exactly one line, so the closing line is empty. 55 bytes give 76,
  // so the break falls after 72 and the closing line holds the last four.
  EXPECT_EQ(Encode(PatternBytes(54)), ReferenceBase64(PatternBytes(54)) + "\r\n\r\n");
  EXPECT_EQ(Encode(PatternBytes(55)),
            ReferenceBase64(PatternBytes(55)).insert(72, "\r\n") + "\r\n");
}

TEST(TBase64EncodedOutputTest, SpaceBeforeBreakPrecedesEveryBreak) {
  Layout layout;
  layout.lineLength = 4;
  layout.spaceBeforeBreak = true;
  // Eight characters fill two lines of four. The empty closing line gets its space too.
  EXPECT_EQ(Encode("foobar", layout), "Zm9v \r\nYmFy \r\n \r\n");
}

struct LayoutCase {
  const char* name;
  int32_t lineLength;
  int32_t blankLineEvery;
  size_t bytes;
};

// GoogleTest finds this function by its name and argument types and uses it to show a case by name
// in its messages.
void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.name; }

class LineLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Checks every line: full lines of the line length, an empty line after every n-th full line,
// then the closing line, and the joined text is the Base64 of the input.
TEST_P(LineLayoutTest, LinesFollowTheLayout) {
  const LayoutCase& c = GetParam();
  const std::string data = PatternBytes(c.bytes);
  const std::string reference = ReferenceBase64(data);
  const std::vector<std::string> lines = SplitLines(Encode(data, {c.lineLength, c.blankLineEvery}));

  const size_t length = static_cast<size_t>(c.lineLength);
  const size_t fullLines = reference.size() / length;
  std::vector<std::string> expected;
  for (size_t i = 0; i < fullLines; ++i) {
    expected.push_back(reference.substr(i * length, length));
    // i + 1 is the number of full lines so far, so the 100th line (i = 99) is followed by an empty
    // one. The test for a positive value comes first because 0 would make the remainder a division
    // by zero.
    if (c.blankLineEvery > 0 && (i + 1) % static_cast<size_t>(c.blankLineEvery) == 0) {
      expected.emplace_back();
    }
  }
  // What is left after the full lines is the closing line. It is empty when the text ends on a
  // full line; substr accepts a start equal to the size.
  expected.push_back(reference.substr(fullLines * length));
  EXPECT_EQ(lines, expected);
}

// Padding counts towards a line: 48 * 100 - 1 bytes still give 6400 characters, so that case has
// 100 full lines, the empty line and an empty closing line, just as 4800 bytes would.
INSTANTIATE_TEST_SUITE_P(Layouts, LineLayoutTest,
                         ::testing::Values(LayoutCase{"Inner72Short", 72, 100, 100},
                                           LayoutCase{"Inner72Over200Lines", 72, 100, 54 * 250 + 7},
                                           LayoutCase{"Inner72Exactly100Lines", 72, 100, 5400},
                                           LayoutCase{"Outer64Over200Lines", 64, 100, 48 * 230 + 1},
                                           LayoutCase{"Outer64Exactly200Lines", 64, 100, 48 * 200},
                                           LayoutCase{"Outer64OneShort", 64, 100, 48 * 100 - 1},
                                           LayoutCase{"NoBlankLines", 64, 0, 48 * 150 + 2},
                                           LayoutCase{"Empty", 64, 100, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TBase64EncodedOutputTest, EmptyLineAfterThe100thLineButNeverAfterTheClosingLine) {
  // Exactly 100 full lines: the 100th is followed by its empty line, then the empty closing line.
  const std::string text = Encode(PatternBytes(4800), {64, 100});
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[99].size(), 64u);
  EXPECT_EQ(lines[100], "");
  EXPECT_EQ(lines[101], "");
}

class SplitTest : public ::testing::TestWithParam<size_t> {};

TEST_P(SplitTest, OutputDoesNotDependOnHowTheBytesAreWritten) {
  const std::string data = PatternBytes(40000);
  EXPECT_EQ(Encode(data, {72, 100}, GetParam()), Encode(data, {72, 100}));
  EXPECT_EQ(Encode(data, {64, 100}, GetParam()), Encode(data, {64, 100}));
}

// Pieces that are no multiple of three, such as 1, 2 or 64, split a group between two calls, so
// bytes have to be carried over from one Write to the next.
INSTANTIATE_TEST_SUITE_P(PieceSizes, SplitTest,
                         ::testing::Values(1, 2, 3, 5, 7, 64, 4096, 5000, 15199, 15200, 15201));

TEST(TBase64EncodedOutputTest, CopyFromEncodesTheWholeSource) {
  const std::string data = PatternBytes(33333);
  TMemoryStream source, target;
  Fill(source, data);
  TBase64EncodedOutput encoder(target);
  encoder.SetLineLength(64);
  encoder.SetBlankLineEvery(100);
  // No Flush follows, while Encode does call Flush(true). The texts can be equal only if CopyFrom
  // finishes the encoding itself.
  EXPECT_EQ(encoder.CopyFrom(source, -1), 33333);
  EXPECT_EQ(ContentOf(target), Encode(data, {64, 100}));
}

TEST(TBase64EncodedOutputTest, LineCountIncludesTheClosingLine) {
  TMemoryStream target;
  TBase64EncodedOutput encoder(target);
  const std::string data = PatternBytes(54 * 3);
  encoder.Write(data.data(), static_cast<int32_t>(data.size()));
  encoder.Flush(true);
  // The line length is left at the encoder's own default. With 72 characters, 162 bytes fill three
  // lines and the empty closing line is the fourth.
  EXPECT_EQ(encoder.LineCount(), 4);
}

struct LineLengthCase {
  int32_t requested;
  int32_t result;
};

TEST(TBase64EncodedOutputTest, SetLineLengthClipsAndRoundsDownToAMultipleOfFour) {
  // Values above 72 become 72, values below 4, negative ones included, become 4, and the rest drop
  // to a multiple of four: 70 gives 68.
  constexpr LineLengthCase kCases[] = {{64, 64}, {70, 68}, {100, 72}, {73, 72}, {72, 72},
                                       {6, 4},   {4, 4},   {3, 4},    {0, 4},   {-8, 4}};
  for (const LineLengthCase& c : kCases) {
    TMemoryStream target;
    TBase64EncodedOutput encoder(target);
    encoder.SetLineLength(c.requested);
    EXPECT_EQ(encoder.LineLength(), c.result) << "requested " << c.requested;
  }
}

TEST(TBase64EncodedOutputTest, TargetThatRefusesTextRaisesInsteadOfLosingIt) {
  TRefusingStream target(100);
  TBase64EncodedOutput encoder(target);
  const std::string data = PatternBytes(20000);
  // 20000 bytes become 26668 characters, far beyond the limit of 100, and the exception has to
  // come from Write itself, without waiting for a Flush.
  EXPECT_THROW(encoder.Write(data.data(), static_cast<int32_t>(data.size())), EWriteError);
}

}  // namespace
}  // namespace sekuvo
