/*
 * Feeds registry text to HiveFile, queries or changes it, and compares the values and often the
 * whole written text byte for byte. Values are held with their texts in UTF-8 and their closing
 * zeros counted as data, whatever the file's encoding; the file itself is code page 1252, UTF-8 on
 * reading, or UTF-16 with a byte order mark. The first part covers reading, the second writing and
 * what a change must leave alone, the last the two file forms and the move from one to the other.
 * Each test parses its own text, so none depends on another.
 */
#include "formats/HiveFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "formats/Unicode.h"
#include "tests/support/RegistryTesting.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

using Names = std::vector<std::string>;

// Headers in the texts carry this root in full, while the key paths given to the methods start
// below it; the empty path is the root itself.
constexpr const char* kRoot = "HKEY_CURRENT_USER";

// The closing zero is part of the data, so Sz("abc") holds four bytes and Sz("") one. A text value
// without that zero is a different value and is written differently.
RegistryValue Sz(const std::string& text) { return {kRegSz, text + '\0'}; }

HiveFile Parse(const std::string& text) { return HiveFile(kRoot, text); }

// The value `name` of `key`, or a value of type 0xFFFFFFFF when it is missing.
RegistryValue Query(const HiveFile& file, const std::string& key, const std::string& name) {
  RegistryValue value;
  return file.QueryValue(key, name, value) ? value : RegistryValue{0xFFFFFFFF, ""};
}

// Empty parts are kept, so a text that ends in the separator gives an empty last part. The
// separator must not be empty, or `start` would never move on and the loop would not end.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    // At the last part `end` is npos and the length becomes huge; substr cuts it off at the end of
    // the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + separator.size();
  }
}

// A test name made of a case's description.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& row) {
  std::string name;
  // GoogleTest takes only letters, digits and underscores in these names, and they must be unique
  // within a suite. "dword in capitals, few digits" becomes dword_in_capitals__few_digits, so two
  // descriptions may not differ in punctuation alone.
  for (const char* c = row.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
  return name;
}

// ---- Reading ----------------------------------------------------------------------------

struct ReadCase {
  const char* what;
  std::string line;  // one value line (or more, for continued hex data) in key "K"
  std::string name;
  RegistryValue expected;
};

// GoogleTest finds this by argument lookup and prints the description for a failing case, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }

class HiveFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HiveFileRead, ReadsTheValueLine) {
  const ReadCase& c = GetParam();
  // The line stands in a complete CRLF file and is closed by a blank line, so a continued value
  // ends where its last line does and not at the end of the text.
  HiveFile file = Parse("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n" + c.line + "\r\n\r\n");
  EXPECT_EQ(Query(file, "K", c.name), c.expected);
}

// A dword is stored low byte first and short ones are filled with zeros on the left: dword:FF
// gives ff 00 00 00. In quoted text a backslash escapes a quote or another backslash and otherwise
// stands for itself. Expected data with zero bytes is built with its length, since a literal would
// stop at the first zero.
INSTANTIATE_TEST_SUITE_P(
    ValueForms, HiveFileRead,
    ::testing::Values(
        ReadCase{"text", R"("Name"="some text")", "Name", Sz("some text")},
        ReadCase{"text with escapes", R"("Path"="C:\\Program Files\\\"x\"")", "Path",
                 Sz(R"(C:\Program Files\"x")")},
        ReadCase{"lone backslash stands for itself", R"("P"="a\b")", "P", Sz(R"(a\b)")},
        ReadCase{"empty text", R"("E"="")", "E", Sz("")},
        ReadCase{"escaped name", R"("a\"b\\c"="x")", R"(a"b\c)", Sz("x")},
        ReadCase{"default value", R"(@="the default")", "", Sz("the default")},
        ReadCase{"dword", R"("N"=dword:0000000a)", "N", {kRegDword, std::string("\x0a\0\0\0", 4)}},
        ReadCase{"dword in capitals, few digits",
                 R"("N"=DWORD:FF)",
                 "N",
                 {kRegDword, std::string("\xff\0\0\0", 4)}},
        ReadCase{"dword at its maximum",
                 R"("N"=dword:ffffffff)",
                 "N",
                 {kRegDword, std::string("\xff\xff\xff\xff", 4)}},
        ReadCase{"expandable text",
                 R"("X"=hex(2):25,54,25,00)",
                 "X",
                 {kRegExpandSz, "%T%" + std::string(1, '\0')}},
        ReadCase{"binary", R"("B"=hex:01,02,ff)", "B", {kRegBinary, "\x01\x02\xff"}},
        ReadCase{"empty binary", R"("B"=hex:)", "B", {kRegBinary, ""}},
        ReadCase{"any other type",
                 R"("M"=hex(7):61,00,00)",
                 "M",
                 {kRegMultiSz, std::string("a\0\0", 3)}},
        ReadCase{"blanks around = and in the list",
                 "\"S\" = hex: 01 , 02",
                 "S",
                 {kRegBinary, "\x01\x02"}},
        ReadCase{"continued hex data",
                 "\"C\"=hex:01,02,\\\r\n  03,04,\\\r\n  05",
                 "C",
                 {kRegBinary, "\x01\x02\x03\x04\x05"}},
        ReadCase{"name without case",
                 R"("Remember"=dword:00000001)",
                 "REMEMBER",
                 {kRegDword, std::string("\x01\0\0\0", 4)}}),
    CaseName<ReadCase>);

TEST(HiveFileReadTest, MalformedLinesAreSkippedAndTheRestRead) {
  // The rows break one rule each where they can: nine digits in a dword, no digits, a wrong digit,
  // a comma with nothing after it, three digits in a byte, a bad type number, a missing colon, an
  // open quote, text after the closing quote, or an unquoted name.
  const std::vector<std::string> malformed = {R"("A"=dword:123456789)",
                                              R"("A"=dword:)",
                                              R"("A"=dword:12g4)",
                                              R"("A"=hex:01,02,)",
                                              R"("A"=hex:zz)",
                                              R"("A"=hex:123)",
                                              R"("A"=hex(xyz):00)",
                                              R"("A"=hex(2)01)",
                                              R"("A"="unterminated)",
                                              R"("A"="x" trailing)",
                                              R"("A"=-)",
                                              R"(A="x")",
                                              R"("A" "x")",
                                              R"("A"=)",
                                              "\"A\"=hex:01,\\",
                                              R"(@)",
                                              "\x01\xff garbage",
                                              R"(; "A"="comment")"};
  for (const std::string& line : malformed) {
    SCOPED_TRACE(line);
    // The values on either side show that the parser recovers at once. The row that ends in a
    // backslash is the sharpest: it asks for a continuation, yet the "After" line must still be
    // read as a value of its own.
    HiveFile file = Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"Before\"=\"1\"\n" + line +
                          "\n\"After\"=\"2\"\n");
    EXPECT_EQ(Query(file, "K", "Before"), Sz("1"));
    EXPECT_EQ(Query(file, "K", "After"), Sz("2"));
    // The list of names shows that the bad line left no value behind, not even an empty one.
    EXPECT_EQ(file.ValueNames("K"), (Names{"Before", "After"}));
  }
}

TEST(HiveFileReadTest, ValuesBelongOnlyToAReadableHeaderOfTheOwnRoot) {
  // A header of another root, one without its closing bracket and one with a leading minus each
  // end the key before them, so the values below them are dropped rather than added to K. The
  // minus form does not delete either: K keeps "Mine".
  HiveFile file = Parse(
      "REGEDIT4\r\n"
      "\"Orphan\"=\"before any key\"\r\n"
      "[HKEY_CURRENT_USER\\K]\r\n"
      "\"Mine\"=\"1\"\r\n"
      "[HKEY_LOCAL_MACHINE\\K]\r\n"
      "\"Machine\"=\"2\"\r\n"
      "[HKEY_CURRENT_USER\\K\r\n"
      "\"Broken\"=\"3\"\r\n"
      "[-HKEY_CURRENT_USER\\K]\r\n"
      "\"Deleted\"=\"4\"\r\n");
  EXPECT_EQ(file.ValueNames("K"), (Names{"Mine"}));
  // The value above the first header is dropped too and does not land on the root.
  EXPECT_EQ(file.ValueNames(""), Names{});
}

TEST(HiveFileReadTest, ContinuationNeverSwallowsTheNextKey) {
  // The hex line ends in a backslash, so a parser that simply joined the next line would lose key
  // C and its value.
  HiveFile file = Parse(
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=hex:01,\\\n[HKEY_CURRENT_USER\\C]\n\"D\"=\"x\"\n");
  EXPECT_TRUE(file.KeyExists("C"));
  EXPECT_EQ(Query(file, "C", "D"), Sz("x"));
  EXPECT_EQ(file.ValueNames("A"), Names{});  // "01," with nothing after it is malformed
}

TEST(HiveFileReadTest, RepeatedKeysGatherTheirValuesAndTheLaterDataWins) {
  HiveFile file = Parse(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"A\"=\"first\"\n\"B\"=\"b\"\n\n"
      "[HKEY_CURRENT_USER\\Other]\n\n[hkey_current_user\\k]\n\"a\"=\"second\"\n\"C\"=\"c\"\n");
  // "a" in the second block is the same value as "A": it keeps the first spelling and place and
  // takes the later data.
  EXPECT_EQ(file.ValueNames("K"), (Names{"A", "B", "C"}));
  EXPECT_EQ(Query(file, "K", "A"), Sz("second"));
}

TEST(HiveFileReadTest, KeysExistWhenNamedOrImpliedAndEnumerateInFileOrder) {
  // The keys below mail appear in an order that is neither alphabetical nor grouped, with one
  // repeated in capitals, one with a doubled backslash and one with a trailing backslash. The
  // subkey lists below rest on that order.
  HiveFile file = Parse(
      "REGEDIT4\n\n"
      "[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\n\n"
      "[HKEY_CURRENT_USER\\Software\\Clients\\mail\\Zeta]\n\n"
      "[HKEY_CURRENT_USER\\Software\\Clients\\mail\\alpha\\shell\\open\\command]\n\n"
      "[HKEY_CURRENT_USER\\Software\\Clients\\MAIL\\ZETA\\Protocols]\n\n"
      "[HKEY_CURRENT_USER\\Software\\\\Clients\\mail\\Beta\\]\n\n");
  EXPECT_TRUE(file.KeyExists(""));
  EXPECT_TRUE(file.KeyExists("Software\\Zebhuis"));  // implied by a key below it
  EXPECT_TRUE(file.KeyExists("software\\zebhuis\\sekuvo\\1.0\\PREFERENCES"));
  EXPECT_TRUE(file.KeyExists("\\Software\\Clients\\"));  // empty components are ignored
  EXPECT_FALSE(file.KeyExists("Software\\Zebhuis\\Sekuvo\\1.1"));
  // Names are matched by whole components, so the beginning of "Zebhuis" is not a key.
  EXPECT_FALSE(file.KeyExists("Software\\Zeb"));
  EXPECT_EQ(file.SubkeyNames(""), Names{"Software"});
  EXPECT_EQ(file.SubkeyNames("Software"), (Names{"Zebhuis", "Clients"}));
  // MAIL\ZETA adds nothing to the list, because Zeta was met first and gives the spelling.
  EXPECT_EQ(file.SubkeyNames("software\\clients\\mail"), (Names{"Zeta", "alpha", "Beta"}));
  EXPECT_EQ(file.SubkeyNames("Software\\Clients\\mail\\alpha\\shell\\open\\command"), Names{});
}

// A key of many subkeys and values, each name also in other case: every name is listed once,
// spelled as first stored. Such a hive once took seconds to list, as each name was compared with
// all the names listed before it.
TEST(HiveFileReadTest, KeysOfManySubkeysAndValuesListEachNameOnce) {
  constexpr int kNames = 20000;
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Many]\n";
  for (int i = 0; i < kNames; ++i) text += "\"v" + std::to_string(i) + "\"=\"x\"\n";
  // The capital names come after all the small ones, so the last name listed must be v19999; a
  // list that took them as new would hold 40000.
  for (int i = 0; i < kNames; ++i) text += "\"V" + std::to_string(i) + "\"=\"y\"\n";
  for (int i = 0; i < kNames; ++i) {
    text += "[HKEY_CURRENT_USER\\Many\\k" + std::to_string(i) + "]\n";
    text += "[HKEY_CURRENT_USER\\MANY\\K" + std::to_string(i) + "]\n";
  }
  const HiveFile file = Parse(text);

  const Names values = file.ValueNames("many");
  // The size is asserted, not just expected, because back() on an empty list is undefined.
  ASSERT_EQ(values.size(), size_t{kNames});
  EXPECT_EQ(values.back(), "v" + std::to_string(kNames - 1));
  EXPECT_EQ(Query(file, "Many", "V123"), Sz("y"));  // the later data wins
  const Names subkeys = file.SubkeyNames("Many");
  ASSERT_EQ(subkeys.size(), size_t{kNames});
  EXPECT_EQ(subkeys.back(), "k" + std::to_string(kNames - 1));
}

TEST(HiveFileReadTest, EmptyOrHeaderlessTextIsReadLeniently) {
  // The root exists even in an empty text, so a new hive can be queried before anything is written
  // to it.
  EXPECT_TRUE(Parse("").KeyExists(""));
  EXPECT_EQ(Parse("").SubkeyNames(""), Names{});
  // Without the first line, and with LF line breaks, the keys are read all the same.
  HiveFile file = Parse("[HKEY_CURRENT_USER\\K]\n\"A\"=\"1\"");
  EXPECT_EQ(Query(file, "K", "A"), Sz("1"));
}

// ---- Writing ----------------------------------------------------------------------------

struct RoundTripCase {
  const char* what;
  RegistryValue value;
  std::string line;  // how the value is written, up to the first line break
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.what; }

class HiveFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The value goes through a hive made from nothing, out as text and into a second HiveFile, so the
// final comparison cannot be met by data still held in the first.
TEST_P(HiveFileRoundTrip, WrittenValueReadsBackWithTheSameBytes) {
  const RoundTripCase& c = GetParam();
  HiveFile file = Parse("");
  file.CreateKey("K");
  ASSERT_TRUE(file.SetValue("K", "V", c.value));
  const std::string text = file.Text();
  // The line break in front ties the match to the start of a line, and what follows ties its end:
  // a plain break, or for a line ending in a backslash a break and the two blanks of the
  // continuation.
  EXPECT_NE(text.find("\r\n" + c.line + (c.line.ends_with('\\') ? "\r\n  " : "\r\n")),
            std::string::npos)
      << text;
  EXPECT_EQ(Query(Parse(text), "K", "V"), c.value);
}

// A text is written in quotes only when it has one closing zero, no zero inside and no line break,
// and a dword in its own form only when it has four bytes. Everything else falls back to hex with
// the type number, itself in hexadecimal, so that no byte is lost: a text "ab" without its zero
// becomes hex(1):61,62, and a two-byte dword hex(4):01,02.
INSTANTIATE_TEST_SUITE_P(
    EveryType, HiveFileRoundTrip,
    ::testing::Values(
        RoundTripCase{"text", Sz("abc"), R"("V"="abc")"},
        RoundTripCase{"text with quote and backslash", Sz(R"(a\"b)"), R"("V"="a\\\"b")"},
        // REGEDIT4 is ANSI text: code page 1252.
        RoundTripCase{"text with non-ASCII characters", Sz("caf\xc3\xa9 \xe2\x82\xac"),
                      "\"V\"=\"caf\xe9 \x80\""},
        RoundTripCase{"expandable text with non-ASCII characters",
                      {kRegExpandSz, std::string("\xc3\xa9\0", 3)},
                      R"("V"=hex(2):e9,00)"},
        // A line break in a text would end the line; such texts are written as hex(1).
        RoundTripCase{"text with a line break", Sz("a\r\n[b]"),
                      R"("V"=hex(1):61,0d,0a,5b,62,5d,00)"},
        RoundTripCase{"text with an inner zero",
                      {kRegSz, std::string("a\0b\0", 4)},
                      R"("V"=hex(1):61,00,62,00)"},
        RoundTripCase{"text without its closing zero", {kRegSz, "ab"}, R"("V"=hex(1):61,62)"},
        RoundTripCase{"text without bytes", {kRegSz, ""}, R"("V"=hex(1):)"},
        RoundTripCase{
            "expandable text", {kRegExpandSz, std::string("AB\0", 3)}, R"("V"=hex(2):41,42,00)"},
        RoundTripCase{"dword", MakeDwordValue(10), R"("V"=dword:0000000a)"},
        RoundTripCase{"dword with the top bit", MakeDwordValue(0x80000001u),
                      R"("V"=dword:80000001)"},
        RoundTripCase{"dword of the wrong size", {kRegDword, "\x01\x02"}, R"("V"=hex(4):01,02)"},
        RoundTripCase{"binary", {kRegBinary, "\x01\x02"}, R"("V"=hex:01,02)"},
        RoundTripCase{"binary without bytes", {kRegBinary, ""}, R"("V"=hex:)"},
        RoundTripCase{"binary over several lines",
                      {kRegBinary, std::string(100, '\x5a')},
                      "\"V\"=hex:" +
                          [] {
                            std::string bytes;
                            // The first line holds 23 bytes: "V"=hex: takes 8 characters, 23 bytes
                            // with their commas 69 and the backslash 1, together 78. A 24th byte
                            // would make it 81, past the limit of 80.
                            for (int i = 0; i < 23; ++i) bytes += "5a,";
                            return bytes + "\\";
                          }()},
        RoundTripCase{
            "qword", {kRegQword, std::string(8, '\x07')}, R"("V"=hex(b):07,07,07,07,07,07,07,07)"},
        RoundTripCase{"type without a name", {0x1234, "\x09"}, R"("V"=hex(1234):09)"}),
    CaseName<RoundTripCase>);

TEST(HiveFileWriteTest, NewHiveHasTheEditorsLayout) {
  HiveFile file = Parse("");
  // The parent Software gets no header of its own; it exists only as part of this path, as the
  // expected text shows.
  file.CreateKey("Software\\Zebhuis");
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis", "Name", Sz(R"(a\b"c)")));
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis", "Count", MakeDwordValue(10)));
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis", "Path", {kRegExpandSz, std::string("AB\0", 3)}));
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis", "Blob", {kRegBinary, "\x01\x02"}));
  // The empty name is the default value, written as @. It stays last, where it was set, since
  // values are written in the order they were added and not sorted.
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis", "", Sz("default")));
  file.CreateKey("Software\\Zebhuis\\Sekuvo");
  EXPECT_EQ(file.Text(),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Zebhuis]\r\n"
            "\"Name\"=\"a\\\\b\\\"c\"\r\n"
            "\"Count\"=dword:0000000a\r\n"
            "\"Path\"=hex(2):41,42,00\r\n"
            "\"Blob\"=hex:01,02\r\n"
            "@=\"default\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo]\r\n"
            "\r\n");
}

TEST(HiveFileWriteTest, LongHexDataGoesOnOverLinesOfAtMost80Characters) {
  HiveFile file = Parse("");
  file.CreateKey("K");
  ASSERT_TRUE(file.SetValue("K", "Blob", {kRegBinary, std::string(300, '\x11')}));
  const std::string text = file.Text();
  const size_t start = text.find("\"Blob\"");
  // Cuts out the lines of this one value, from its name to the blank line that closes the block.
  const std::vector<std::string> lines =
      Split(text.substr(start, text.find("\r\n\r\n", start) - start), "\r\n");
  // Without this the checks below would also pass for a value written on a single line.
  ASSERT_GT(lines.size(), 1u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_LE(lines[i].size(), 80u);
    // Each line but the last must end in a backslash. One missing would cut the value short on
    // reading, and one too many would ask for more data than there is.
    EXPECT_EQ(lines[i].ends_with('\\'), i + 1 < lines.size());
    EXPECT_EQ(lines[i].starts_with("  "), i > 0);
  }
}

// A hand-edited file with everything a change must keep.
const std::string kEditedHive =
    "REGEDIT4\n"
    "\n"
    "; kept by hand\n"
    "[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0]\n"
    "\"LastExePath\"=\"/opt/sekuvo/bin/sekuvo\"\n"
    "this line is not a value\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
    "\"Foreign\"=\"x\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\n"
    "\"Remember\"=dword:00000001\n"
    "\"RespondentID\"=\"K123\"\n"
    "\n";

TEST(HiveFileWriteTest, ChangingAValueRewritesOnlyItsLine) {
  HiveFile file = Parse(kEditedHive);
  // Parsing alone must change nothing: the comment, the line that is no value, the key of another
  // root and the LF line breaks all come back as they were.
  EXPECT_EQ(file.Text(), kEditedHive);
  ASSERT_TRUE(
      file.SetValue("software\\zebhuis\\sekuvo\\1.0\\preferences", "RESPONDENTID", Sz("K456")));
  std::string expected = kEditedHive;
  // The expected text is edited in the same way as the hive, so the comparison covers every other
  // byte of the file as well.
  expected.replace(expected.find("K123"), 4, "K456");
  EXPECT_EQ(file.Text(), expected);  // the stored spelling of the name is kept

  // Continued lines are replaced as a whole.
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis\\Sekuvo\\1.0", "Blob", {kRegBinary, "\x09"}));
  // Both lines of the old value must go; a leftover "  03" would be a stray line in the file.
  const std::string continued = "\"Blob\"=hex:01,02,\\\n  03";
  expected.replace(expected.find(continued), continued.size(), "\"Blob\"=hex:09");
  EXPECT_EQ(file.Text(), expected);
}

TEST(HiveFileWriteTest, NewValueGoesAtTheEndOfItsKeysBlock) {
  HiveFile file = Parse(kEditedHive);
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis\\Sekuvo\\1.0", "New", Sz("n")));
  std::string expected = kEditedHive;
  // The place found is the break that ends the Blob value, and one further is just before the
  // blank line, so the new line joins the block and the blank line still closes it. It takes the
  // LF of the file, not CRLF.
  expected.insert(expected.find("\n\n[HKEY_LOCAL_MACHINE") + 1, "\"New\"=\"n\"\n");
  EXPECT_EQ(file.Text(), expected);
  EXPECT_EQ(file.ValueNames("Software\\Zebhuis\\Sekuvo\\1.0"),
            (Names{"LastExePath", "Blob", "New"}));
}

TEST(HiveFileWriteTest, NewKeyIsAppendedSpelledAsItsExistingParents) {
  HiveFile file = Parse(kEditedHive);
  // The parents that exist give their spelling to the new header, so SOFTWARE\ZEBHUIS is written
  // as Software\Zebhuis and only 1.1 is taken from the caller.
  file.CreateKey("SOFTWARE\\ZEBHUIS\\Sekuvo\\1.1");
  file.CreateKey("software\\zebhuis\\sekuvo\\1.0");  // exists: no change
  // This key is only implied by the keys below it. That is enough for SetValue, which then appends
  // a header to hold the value.
  ASSERT_TRUE(file.SetValue("Software\\Zebhuis", "Implied", Sz("i")));
  EXPECT_EQ(file.Text(), kEditedHive +
                             "[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.1]\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Zebhuis]\n"
                             "\"Implied\"=\"i\"\n"
                             "\n");
  EXPECT_EQ(file.SubkeyNames("Software\\Zebhuis\\Sekuvo"), (Names{"1.0", "1.1"}));
}

TEST(HiveFileWriteTest, SetValueNeedsAnExistingKey) {
  HiveFile file = Parse(kEditedHive);
  // A key neither named nor implied is refused, and the refusal must leave the text as it was; a
  // caller creates the key first.
  EXPECT_FALSE(file.SetValue("Software\\Missing", "A", Sz("a")));
  EXPECT_EQ(file.Text(), kEditedHive);
}

TEST(HiveFileWriteTest, DeleteRemovesEveryLineOfTheValueAndNothingElse) {
  HiveFile file = Parse(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"A\"=\"1\"\n\"B\"=\"b\"\n\n"
      "[HKEY_CURRENT_USER\\K]\n\"a\"=\"2\"\n\n");
  // The value stands in both blocks of K, in different case. If only the later line went, the
  // earlier one would come to light again with its old data.
  EXPECT_TRUE(file.DeleteValue("K", "A"));
  EXPECT_EQ(file.Text(),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"B\"=\"b\"\n\n"
            "[HKEY_CURRENT_USER\\K]\n\n");
  // False means that there was nothing to delete, whether the value or the whole key is missing.
  EXPECT_FALSE(file.DeleteValue("K", "A"));
  EXPECT_FALSE(file.DeleteValue("Missing", "B"));
}

// ---- The forms of Windows' registry editor ----------------------------------------------

// A file of the Windows programs' own making (tests/fixtures/windows-text/make-fixtures.sh).
std::string Fixture(const std::string& name) {
  return sekuvo::test::ReadFileContents(std::string(SEKUVO_FIXTURES_DIR) + "/windows-text/" + name);
}

// The result starts with the byte order mark, so text to be placed inside a file must drop its
// first two bytes. The text must be one that can be encoded, as the result is dereferenced
// unchecked.
std::string Utf16Le(const std::string& text) { return *EncodeText(text, TextEncoding::kUtf16Le); }

class Version5Export : public ::testing::TestWithParam<const char*> {};

// `regedit /E` and `reg export` write UTF-16 with its mark; the data of a text value in hex is
// UTF-16 there too.
TEST_P(Version5Export, IsReadAndWrittenBackInItsForm) {
  const std::string exported = Fixture(GetParam());
  HiveFile file = Parse(exported);
  const std::string key = "Software\\Zebhuis\\Sekuvo\\1.0\\Preferences";
  EXPECT_EQ(file.SubkeyNames("Software\\Zebhuis\\Sekuvo"), Names{"1.0"});
  // The names are expected in the order of the export, with the default value first under its
  // empty name.
  EXPECT_EQ(file.ValueNames(key), (Names{"", "Blob", "DllPath", "EMailProvider", "Lines", "Office",
                                         "Remember", "RespondentID"}));
  EXPECT_EQ(Query(file, key, ""), Sz("standaard"));
  EXPECT_EQ(Query(file, key, "Blob"), (RegistryValue{kRegBinary, "\x01\x02\xff"}));
  // The length counts UTF-8 bytes, not characters: é takes two, which with the closing zero makes
  // 17, although the file holds this value in UTF-16.
  EXPECT_EQ(Query(file, key, "DllPath"),
            (RegistryValue{kRegExpandSz, std::string("%HOME%\\caf\xc3\xa9.dll\0", 17)}));
  EXPECT_EQ(Query(file, key, "Lines"),
            (RegistryValue{kRegMultiSz, std::string("\xc3\xa9\xc3\xa9n\0twee\0\0", 12)}));
  EXPECT_EQ(Query(file, key, "Office"), Sz("\xe4\xb8\xad"));
  EXPECT_EQ(Query(file, key, "Remember"), MakeDwordValue(1));
  EXPECT_EQ(Query(file, key, "RespondentID"), Sz("K\\12\"3 caf\xc3\xa9 \xe2\x82\xac"));

  // Unchanged, and rewritten with the same values, the export keeps its bytes: the program
  // writes a value as the editor does.
  EXPECT_EQ(file.Text(), exported);
  for (const std::string& name : file.ValueNames(key)) {
    // Setting a value to what it already holds sends each one through the writer, so the check
    // after the loop compares the program's own lines with the editor's, including where long data
    // is broken.
    ASSERT_TRUE(file.SetValue(key, name, Query(file, key, name)));
  }
  EXPECT_EQ(file.Text(), exported);

  ASSERT_TRUE(file.SetValue(key, "Nieuw", {kRegExpandSz, std::string("%T%\xe4\xb8\xad\0", 7)}));
  const std::string written = file.Text();
  // Each UTF-16 unit is written low byte first: % is 25,00 and U+4E2D is 2d,4e. The seven bytes
  // held in memory thus become ten in the file.
  const std::string line = "\"Nieuw\"=hex(2):25,00,54,00,25,00,2d,4e,00,00\r\n";
  std::string expected = exported;
  // At the end of the key's block: before the closing blank line, two UTF-16 code units.
  expected.insert(exported.size() - 4, Utf16Le(line).substr(2));
  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(EditorAndReg, Version5Export,
                         ::testing::Values("regedit-export.reg", "reg-export.reg"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           // The parameter is a plain string without a description field, so
                           // CaseName does not fit; "reg-export.reg" becomes reg_export_reg.
                           std::string name;
                           for (const char* c = row.param; *c; ++c) {
                             name += std::isalnum(*c) ? *c : '_';
                           }
                           return name;
                         });

struct Regedit4Case {
  const char* what;
  std::string text;
};

void PrintTo(const Regedit4Case& c, std::ostream* out) { *out << c.what; }

class Regedit4Text : public ::testing::TestWithParam<Regedit4Case> {};

// REGEDIT4 is ANSI text: the editor reads code page 1252, and the files of earlier versions
// of this program, in UTF-8, read as they always did and are written in code page 1252.
TEST_P(Regedit4Text, IsReadAsUtf8OrCodePage1252AndWrittenInCodePage1252) {
  // Both cases must lead to the same values and the same written file, which is why one body
  // serves the two encodings.
  HiveFile file = Parse(GetParam().text);
  EXPECT_EQ(Query(file, "K", "A"), Sz("caf\xc3\xa9"));
  EXPECT_EQ(Query(file, "K", "X"), (RegistryValue{kRegExpandSz, std::string("\xc3\xa9\0", 3)}));
  ASSERT_TRUE(file.SetValue("K", "N", Sz("\xe2\x82\xac")));
  // Setting N also changes the bytes of values that were not touched: in the UTF-8 case A's c3 a9
  // becomes e9, and X's hex data c3,a9,00 becomes e9,00. The hex has to follow the file's
  // encoding, or it would be read wrongly later.
  EXPECT_EQ(file.Text(),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"A\"=\"caf\xe9\"\r\n\"X\"=hex(2):e9,00\r\n"
            "\"N\"=\"\x80\"\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, Regedit4Text,
    ::testing::Values(Regedit4Case{"code page 1252",
                                   "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"A\"=\"caf\xe9\"\r\n"
                                   "\"X\"=hex(2):e9,00\r\n\r\n"},
                      Regedit4Case{
                          "UTF-8 of earlier versions",
                          "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"A\"=\"caf\xc3\xa9\"\r\n"
                          "\"X\"=hex(2):c3,a9,00\r\n\r\n"}),
    CaseName<Regedit4Case>);

// A text that code page 1252 cannot hold would be lost in a REGEDIT4 file: the file becomes
// one of the version 5 form, every text value in hex written anew for it.
TEST(HiveFileFormsTest, Regedit4BecomesVersion5ForATextOutsideCodePage1252) {
  HiveFile file =
      Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"A\"=\"caf\xe9\"\n\"X\"=hex(2):41,00\n\n");
  // One character is enough to convert the whole file, as a file has a single encoding. X is
  // rewritten from 41,00 to 41,00,00,00, while the LF line breaks stay.
  ASSERT_TRUE(file.SetValue("K", "N", Sz("\xe4\xb8\xad")));
  const std::string written = file.Text();
  EXPECT_EQ(written,
            Utf16Le("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n"
                    "\"A\"=\"caf\xc3\xa9\"\n\"X\"=hex(2):41,00,00,00\n\"N\"=\"\xe4\xb8\xad\"\n\n"));
  // Read again, it stays in its new form.
  HiveFile again = Parse(written);
  EXPECT_EQ(Query(again, "K", "X"), (RegistryValue{kRegExpandSz, std::string("A\0", 2)}));
  // N held the only character outside the code page, yet removing it does not turn the file back
  // into REGEDIT4; the first two bytes are still the UTF-16 mark.
  ASSERT_TRUE(again.DeleteValue("K", "N"));
  EXPECT_EQ(again.Text().substr(0, 2), "\xff\xfe");

  // A new hive, and one without its version line, gain the version 5 line.
  for (const std::string& text : {std::string(), std::string("[HKEY_CURRENT_USER\\K]\r\n")}) {
    HiveFile other = Parse(text);
    // For the text that already has K this changes nothing; for the empty one it makes the key
    // that SetValue needs.
    other.CreateKey("K");
    ASSERT_TRUE(other.SetValue("K", "M", {kRegMultiSz, std::string("\xe4\xb8\xad\0\0", 5)}));
    // Decoding first lets the encoding and the text be checked apart, and allows the two starting
    // texts to share one set of checks.
    const DecodedText decoded = DecodeText(other.Text());
    EXPECT_EQ(decoded.encoding, TextEncoding::kUtf16Le);
    EXPECT_TRUE(decoded.text.starts_with("Windows Registry Editor Version 5.00\r\n\r\n"))
        << decoded.text;
    EXPECT_NE(decoded.text.find("\"M\"=hex(7):2d,4e,00,00,00,00\r\n"), std::string::npos)
        << decoded.text;
  }
}

// Code page 1252 holds "\xC3\x8B\xC2\xBF", but its bytes there, CB BF, are UTF-8 of another
// character (U+02FF) and would read back as that: the text is written as one outside the page.
TEST(HiveFileFormsTest, Regedit4BecomesVersion5ForATextWhoseCodePageBytesReadAsUtf8) {
  HiveFile file = Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"X\"=hex(2):41,00\n\n");
  // The data is 5 bytes: two characters of two bytes each and the closing zero, which the literal
  // alone would not carry.
  const RegistryValue value{kRegExpandSz, std::string("\xc3\x8b\xc2\xbf\0", 5)};
  ASSERT_TRUE(file.SetValue("K", "N", value));
  const std::string written = file.Text();
  EXPECT_EQ(written.substr(0, 2), "\xff\xfe");
  // The bytes must survive a full trip through the written file; read as UTF-8, CB BF would come
  // back as one character instead of two.
  EXPECT_EQ(Query(Parse(written), "K", "N"), value);
}

}  // namespace
}  // namespace sekuvo::os
