// The opener restores what the program's converter secured, byte for byte, and refuses every
// damaged or foreign secured file with its reason, writing nothing.
#include "office/Opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/office/support/OfficeTesting.h"
#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo::test {
namespace {

using ::testing::HasSubstr;

// Runs questionnaires through SecureWithConverter and office::TOpener, then compares the
// TOpenResult and the contents of the folder "out" with what went in. The secured text has layers:
// boundary lines, an outer Base64, a document of named elements, and in it the wrapped key and the
// enciphered data. The damage cases are functions from secured text to secured text, and
// InDocument carries a change through the outer Base64 so that it reaches the inner layers.
// googletest builds a new fixture for each test, and the checks on names and on an empty folder
// count on "out" starting empty. The SafeName tests need no fixture and call office::SafeFileName
// directly.
class Opener : public ::testing::Test {
 protected:
  Opener() { home_.Dir().MakeDirs("out"); }

  // Builds a new opener for each call, so two calls share nothing but the files in "out".
  office::TOpenResult Open(const std::string& secured) {
    return office::TOpener(DemoOfficeKey(), home_.Dir().At("out")).OpenText(secured);
  }

  // The names in "out" in sorted order; directory_iterator gives them in no specified order, and
  // the callers compare whole lists.
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_.Dir().At("out"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TestHome home_;
};

// The size 262136 is 32767 whole blocks of 8 bytes, so its final block holds no data and brings
// the enciphered data to 262144 bytes, exactly 256 KiB. With 262135 the final block holds 7 data
// bytes and the total stays at 262136.
TEST_F(Opener, RestoresEveryQuestionnaireByteForByte) {
  // The final block with 0 to 7 data bytes, the coder's 24-byte steps and 4096-byte buffer,
  // more than 100 lines in both Base64 layers (40000 bytes), and the ends of the opener's
  // chunks of 256 KiB.
  for (const size_t size : std::vector<size_t>{0, 1, 7, 8, 9, 23, 24, 25, 4095, 4096, 4097, 40000,
                                               262135, 262136, 262144, 600000}) {
    SCOPED_TRACE(size);
    const std::string plain = PatternBytes(size, static_cast<uint32_t>(size));
    // The size in the name keeps the rounds apart: with one shared name, the second round would
    // get a numbered name and the check on the path would fail.
    const std::string name = "vl-" + std::to_string(size) + ".dat";
    const office::TOpenResult result =
        Open(SecureWithConverter(plain, {.description = "/home/a/" + name}));

    ASSERT_TRUE(result.opened) << result.problem;
    EXPECT_EQ(result.written, home_.Dir().At("out/" + name));
    EXPECT_EQ(ReadFileContents(result.written), plain);
    EXPECT_EQ(result.plainSize, static_cast<int64_t>(size));
    // Compares the whole permission set, so a single bit for group or others fails the test.
    EXPECT_EQ(std::filesystem::status(result.written).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

TEST_F(Opener, ReportsTheEnvelopesFieldsDecoded) {
  const TSecureFields fields;
  const std::string secured = SecureWithConverter("x", fields);
  const office::TOpenResult result = Open(secured);

  ASSERT_TRUE(result.opened) << result.problem;
  EXPECT_EQ(result.respondent, fields.idRespondent);
  EXPECT_EQ(result.survey, fields.surveyId);
  // The result gives the message number without the braces that the TransActID element has around
  // it.
  EXPECT_EQ("{" + result.messageNumber + "}",
            sekuvo::test::OpenSecuredText(secured).Field("TransActID"));
  EXPECT_EQ(result.securedSize, secured.size());
  EXPECT_EQ(Written(), std::vector<std::string>{"opgave 2026.xml"});
}

// The existing file counts as the first, so numbering starts at 2. Each Open here uses a new
// opener, so "-3" can only come from finding "-2" on disk, not from a counter kept in the opener.
TEST_F(Opener, NeverReplacesAFileButTakesTheNextNumberedName) {
  home_.Dir().WriteFile("out/opgave 2026.xml", "kept");
  const std::string secured = SecureWithConverter("new");

  EXPECT_EQ(Open(secured).written, home_.Dir().At("out/opgave 2026-2.xml"));
  EXPECT_EQ(Open(secured).written, home_.Dir().At("out/opgave 2026-3.xml"));
  EXPECT_EQ(home_.Dir().ReadFile("out/opgave 2026.xml"), "kept");
  EXPECT_EQ(home_.Dir().ReadFile("out/opgave 2026-3.xml"), "new");
}

TEST_F(Opener, FindsAFreeNameWithoutALimit) {
  const std::string secured = SecureWithConverter("same", {.description = "opgave.xml"});
  const office::TOpener opener(DemoOfficeKey(), home_.Dir().At("out"));
  // The first file is opgave.xml and the others are numbered from 2, so 1200 rounds end at
  // opgave-1200.xml.
  for (int i = 0; i < 1200; ++i) ASSERT_TRUE(opener.OpenText(secured).opened) << i;

  EXPECT_EQ(Written().size(), 1200u);
  EXPECT_EQ(home_.Dir().ReadFile("out/opgave-1200.xml"), "same");
}

TEST_F(Opener, ReadsTheSameWhateverPiecesTheTextComesIn) {
  const std::string plain = PatternBytes(40000, 3);
  const std::string secured = SecureWithConverter(plain, {.description = "stukjes.dat"});
  // One-byte pieces split every CRLF, boundary line and Base64 group. The three rounds write under
  // the same description, so the result is read through result.written and not under a fixed name.
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
    SCOPED_TRACE(piece);
    const office::TOpenResult result = office::TOpener(DemoOfficeKey(), home_.Dir().At("out"))
                                           .OpenStream([&](const office::TTake& take) {
                                             for (size_t at = 0; at < secured.size(); at += piece) {
                                               take(std::string_view(secured).substr(at, piece));
                                             }
                                             return std::string();
                                           });
    ASSERT_TRUE(result.opened) << result.problem;
    EXPECT_EQ(ReadFileContents(result.written), plain);
  }
}

TEST_F(Opener, TakesLineFeedsForTheLineBreaksOutsideTheDocument) {
  // A mail program may store a text attachment with line feeds alone.
  std::string secured = SecureWithConverter("vragenlijst\r\n");
  // Erasing the carriage return leaves `at` on the line feed, from where the search goes on. The
  // CRLF pairs inside the document are encoded in the outer Base64 and stay as they are, as does
  // the questionnaire's own line ending.
  for (size_t at = secured.find("\r\n"); at != std::string::npos; at = secured.find("\r\n", at)) {
    secured.erase(at, 1);
  }
  const office::TOpenResult result = Open(secured);

  ASSERT_TRUE(result.opened) << result.problem;
  EXPECT_EQ(ReadFileContents(result.written), "vragenlijst\r\n");
}

// ---- Damaged and foreign files ----------------------------------------------------------

// Replaces the first `from` after `after` with `to`; the test fails when there is none.
std::string Replace(std::string text, const std::string& after, const std::string& from,
                    const std::string& to) {
  // An empty `after` is found at position 0, so the search covers the whole text. A non-empty
  // `after` has to occur in the text, because only the search for `from` is checked.
  const size_t at = text.find(from, text.find(after) + after.size());
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE records the failure but does not return, and replace with npos would throw.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A hexadecimal digit or Base64 character whose value has its lowest bit flipped: one bit of
// the bytes it stands for.
std::string Flipped(char c) {
  static const std::string kHex = "0123456789ABCDEF";
  static const std::string kBase64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Characters in both alphabets give the same result either way: 'C' is 12 in hexadecimal and 2
  // in Base64, and both turn into 'D'; '8' is 8 and 60, and both turn into '9'. The character must
  // be in one of the alphabets, so '=' or a line break cannot be passed.
  const std::string& alphabet = kHex.find(c) != std::string::npos ? kHex : kBase64;
  return std::string(1, alphabet[alphabet.find(c) ^ 1]);
}

// A change inside the secure document, put back in the outer Base64 layer.
std::function<std::string(const std::string&)> InDocument(
    std::function<std::string(const std::string&)> change) {
  // Captures `change` by value, since the returned function is kept in kDamageCases and called
  // long after InDocument has returned.
  return [change](const std::string& secured) {
    return Rewrapped(change(sekuvo::test::OpenSecuredText(secured).document));
  };
}

// The first character of the line after the start tag `tag`.
std::function<std::string(const std::string&)> FlipAfter(const std::string& tag, size_t skip) {
  return InDocument([tag, skip](const std::string& document) {
    std::string changed = document;
    // `skip` counts raw characters after the tag, line breaks included. Callers whose value starts
    // on the next line put the CRLF in `tag`, so that 0 means the value's first character.
    const size_t at = changed.find(tag) + tag.size() + skip;
    changed.replace(at, 1, Flipped(changed[at]));
    return changed;
  });
}

struct DamageCase {
  const char* name;
  std::function<std::string(const std::string&)> damage;
  // A part of the expected problem text. Where the rest of the message is not fixed by the test,
  // it names just the layer or element, such as "SymKey: ".
  const char* reason;
};

// googletest finds this by its name and parameter type; without it a failure would print the
// struct's raw bytes.
void PrintTo(const DamageCase& param, std::ostream* os) { *os << param.name; }

// Stands in the secured text twice, as the opening and the closing line. It has to match what the
// converter writes, or the Replace calls that search for it fail.
const std::string kBoundary = "=_=_=_=_Klovex_CABD65F0-4823-11D4-AFA3-00C04F053C94";

// Ordered roughly from the outer layer inwards. Without the opening line, the closing one is taken
// for it, hence the complaint about the empty line. The offset 7 * 66 + 63 passes seven lines of
// 64 characters with their CRLF and reaches the last character of the eighth. Character 20 of
// SrcData falls in the second 8-byte block: CBC garbles that block and one bit of the next, but
// leaves the final block whole, so only the hash shows the damage.
const DamageCase kDamageCases[] = {
    {"NoBoundaryLine",
     [](const std::string& s) {
       // Replace changes one occurrence, so the second call finds the closing line.
       return Replace(Replace(s, "", kBoundary, "=_=_=_=_"), "", kBoundary, "=_=_=_=_");
     },
     "boundary lines: no boundary line"},
    {"NoOpeningBoundaryLine",
     [](const std::string& s) { return Replace(s, "", kBoundary + "\r\n\r\n", "\r\n"); },
     "boundary lines: no empty line after the opening boundary line"},
    {"NoClosingBoundaryLine", [](const std::string& s) { return s.substr(0, s.rfind(kBoundary)); },
     "boundary lines: no closing boundary line"},
    {"Truncated", [](const std::string& s) { return s.substr(0, s.size() / 2); },
     "boundary lines: no closing boundary line"},
    {"OuterBase64NotBase64",
     [](const std::string& s) { return Replace(s, kBoundary + "\r\n\r\n", "\r\n", "*\r\n"); },
     "outer Base64: "},
    {"OuterBase64LineCut",
     [](const std::string& s) {
       return Replace(s, kBoundary + "\r\n\r\n", "\r\n\r\n", "\r\n\r\n\r\n");
     },
     "outer Base64: "},
    {"ElementMissing", InDocument([](const std::string& d) {
       return Replace(d, "", "<SurveyID>ENQ-2026</SurveyID>\r\n", "");
     }),
     "document: element SurveyID is missing"},
    {"UnknownElement", InDocument([](const std::string& d) {
       return Replace(d, "", "<SurveyID>", "<Extra>1</Extra>\r\n<SurveyID>");
     }),
     "document: element Extra is unknown, repeated or out of order"},
    {"OtherAlgorithm", InDocument([](const std::string& d) {
       return Replace(d, "", "DES-EDE3-CBC-RIV", "AES-256-CBC");
     }),
     "document: SymAlg is \"AES-256-CBC\""},
    {"FlippedBitInKeyId", FlipAfter("<PubKeyId>\r\n", 0), "is not the identifier of this key"},
    {"FlippedBitInWrappedKey", FlipAfter("<SymKey>\r\n", 0), "SymKey: "},
    {"FlippedBitInWrappedKeyTop", FlipAfter("<SymKey>\r\n", 7 * 66 + 63), "SymKey: "},
    {"FlippedBitInEncipheredData", FlipAfter("<SrcData>\r\n", 20),
     "SrcDataHashVal: the SHA-1 of the deciphered questionnaire does not match"},

    {"FlippedBitInHash", FlipAfter("<SrcDataHashVal>", 5),
     "SrcDataHashVal: the SHA-1 of the deciphered questionnaire does not match"},
    {"AlteredSize", InDocument([](const std::string& d) {
       // The 1000 is the size of the questionnaire that DamagedFile secures; the two must change
       // together.
       return Replace(d, "", "<SrcDataSize>1000<", "<SrcDataSize>1001<");
     }),
     "SrcDataSize: the questionnaire is 1000 bytes, the envelope says 1001"},
    {"OverlongField", InDocument([](const std::string& d) {
       // The tag's 20 characters before kMostFieldBytes letters take the line over the limit. The
       // expected text spells out the limit and the line number, so it depends on that constant
       // and on the order of the elements.
       return Replace(d, "", "<SrcDataDescription>",
                      "<SrcDataDescription>" + std::string(office::kMostFieldBytes, 'a'));
     }),
     "document: line 15 is longer than 524288 bytes"},
    {"OverlongValueOnLines", InDocument([](const std::string& d) {
       // Each line has only 30 characters, far below the limit for a line, but 20000 of them make
       // 600000, above the 524288 allowed for the element as a whole.
       std::string lines;
       for (int i = 0; i < 20000; ++i) lines += "ABCDEFABCDEFABCDEFABCDEFABCDEF\r\n";
       return Replace(d, "", "<SymKey>\r\n", "<SymKey>\r\n" + lines);
     }),
     "document: element SymKey is longer than 524288 bytes"},
    {"NoFrameAtAll", [](const std::string&) { return std::string("Beste collega,\r\n"); },
     "boundary lines: no boundary line"},
    {"CipherTextNotWholeBlocks", InDocument([](const std::string& d) {
       // Four Base64 characters more are three bytes more.
       return Replace(d, "<SrcData>\r\n", "\r\n</SrcData>", "AAAA\r\n</SrcData>");
     }),
     "SrcData Base64: "},
};

// Opener is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DamagedFile : public Opener, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, IsRefusedWithItsReasonAndNothingIsWritten) {
  const std::string secured = SecureWithConverter(PatternBytes(1000, 7));
  const office::TOpenResult result = Open(GetParam().damage(secured));

  EXPECT_FALSE(result.opened);
  EXPECT_THAT(result.problem, HasSubstr(GetParam().reason));
  EXPECT_TRUE(Written().empty());
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(EachLayer, DamagedFile, ::testing::ValuesIn(kDamageCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The envelope's size only sizes the opener's buffer: a questionnaire larger than it says is
// deciphered through a small buffer to its last byte, and then refused.
TEST_F(Opener, DeciphersAQuestionnaireLargerThanItsEnvelopeSaysToTheEnd) {
  const std::string secured = SecureWithConverter(PatternBytes(40000, 5));
  const office::TOpenResult result = Open(InDocument([](const std::string& d) {
    return Replace(d, "", "<SrcDataSize>40000<", "<SrcDataSize>1<");
  })(secured));

  EXPECT_FALSE(result.opened);
  EXPECT_THAT(result.problem,
              HasSubstr("SrcDataSize: the questionnaire is 40000 bytes, the envelope says 1"));
  EXPECT_TRUE(Written().empty());
}

TEST_F(Opener, SaysWhyAFileCannotBeRead) {
  // The folder lies beside "out", not in it, so Written still returns nothing. A missing file and
  // a folder must give different problems, which shows that the message carries the actual cause.
  home_.Dir().MakeDirs("folder.txt");
  const office::TOpener opener(DemoOfficeKey(), home_.Dir().At("out"));

  EXPECT_THAT(opener.Open(home_.Dir().At("missing.txt")).problem,
              HasSubstr("cannot read the file: "));
  EXPECT_NE(opener.Open(home_.Dir().At("missing.txt")).problem,
            opener.Open(home_.Dir().At("folder.txt")).problem);
  EXPECT_TRUE(Written().empty());
}

TEST_F(Opener, RefusesAFileSecuredForAnotherKey) {
  // A new key on each run, so its modulus may be larger or smaller than the demo key's.
  const office::TOfficeKey otherKey = office::TOfficeKey::Generate();
  const std::string secured = SecureWithConverter("vragenlijst");

  const office::TOpenResult foreign =
      office::TOpener(otherKey, home_.Dir().At("out")).OpenText(secured);
  EXPECT_THAT(foreign.problem, HasSubstr("the file was secured for another key"));

  // The identifier changed to the other key's: the wrapped key does not unwrap with it
  const std::string disguised = InDocument([&](const std::string& d) {
    return Replace(d, "<PubKeyId>\r\n", office::KeyId(DemoOfficeKey()), office::KeyId(otherKey));
  })(secured);
  const office::TOpenResult unwrapped =
      office::TOpener(otherKey, home_.Dir().At("out")).OpenText(disguised);
  // (or, with a smaller modulus, does not even fit it).
  EXPECT_THAT(unwrapped.problem, HasSubstr("SymKey: "));
  EXPECT_TRUE(Written().empty());
}

// ---- The questionnaire's name -----------------------------------------------------------

struct NameCase {
  const char* description;
  const char* name;
};

// Printing through std::string escapes the control bytes in the descriptions, which would
// otherwise reach the terminal raw.
void PrintTo(const NameCase& param, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(param.description));
}

class SafeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeName, KeepsOnlyTheLastComponentAndNothingThatHidesOrEscapes) {
  EXPECT_EQ(office::SafeFileName(GetParam().description, "fallback.dat"), GetParam().name);
}

// Both slashes separate components, but a colon is merely dropped, so "C:opgave.xml" keeps its C.
// Spaces and dots go from both ends, which turns " . opgave. " into "opgave" and leaves nothing of
// "..". The fallback is used when nothing remains, and also for the whole name when it is not
// valid UTF-8, as with the byte FF.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, SafeName,
    ::testing::Values(
        NameCase{"/home/a/opgave.xml", "opgave.xml"},
        NameCase{"C:\\Users\\a\\Mijn vragenlijst.xml", "Mijn vragenlijst.xml"},
        NameCase{"C:opgave.xml", "Copgave.xml"}, NameCase{"../../etc/passwd", "passwd"},
        NameCase{"..", "fallback.dat"}, NameCase{"/home/a/", "fallback.dat"},
        NameCase{"", "fallback.dat"}, NameCase{".bashrc", "bashrc"},
        NameCase{" . opgave. ", "opgave"}, NameCase{"a\x01\x1B[31m\x7F.txt", "a[31m.txt"},
        NameCase{"caf\xC3\xA9.xml", "caf\xC3\xA9.xml"}, NameCase{"\xFF.xml", "fallback.dat"},
        // A right-to-left override, a zero-width joiner, a C1 control, a tag.
        NameCase{"\xE2\x80\xAEgnp.exe", "gnp.exe"},
        NameCase{"op\xE2\x80\x8Dgave\xC2\x85.xml", "opgave.xml"},
        NameCase{"x\xF3\xA0\x80\x81.txt", "x.txt"}, NameCase{"\xE2\x81\xA6", "fallback.dat"}));

TEST(SafeNameLength, IsCutToTwoHundredBytesWithoutSplittingACharacter) {
  std::string long_;
  // Each round adds one character of two bytes, 300 bytes in all. The cut at 200 falls between two
  // characters; with "x" in front, 99 characters end at byte 199 and the next would end at 201, so
  // it is left out whole.
  for (int i = 0; i < 150; ++i) long_ += "\xC3\xA9";
  EXPECT_EQ(office::SafeFileName(long_, "f").size(), 200u);
  EXPECT_EQ(office::SafeFileName("x" + long_, "f").size(), 199u);
}

}  // namespace
}  // namespace sekuvo::test
