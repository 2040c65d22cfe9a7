/*
 * Checks how a questionnaire becomes a secured text, by reading the result back. TSekudocDocCoder
 * writes a document of tagged lines with the fields, the wrapped key, the encrypted content in
 * Base64 and its hash; TSekudocConvertor encodes that document in Base64 once more and puts it
 * between boundary lines. ReadSecuredText takes off the outer layer, and ReadDocument then
 * compares each line with the expected fields and decrypts the content. Further tests cover the
 * choice of key, date texts, temporary files, and streams that fail partway.
 */
#include "securedoc/Convertr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "os/Files.h"
#include "os/System.h"
#include "platform/SKVUtil.h"
#include "pubkey/PubKey.h"
#include "securedoc/SkvConst.h"
#include "tests/securedoc/support/DocumentParts.h"
#include "tests/securedoc/support/Ede3Reference.h"
#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/MessageOf.h"
#include "tests/support/SystemTimes.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestReceiver.h"

namespace sekuvo {
namespace {

using test::ContentOf;
using test::DecodeBase64;
using test::Fill;
using test::MessageOf;
using test::PatternBytes;
using test::SplitCrLf;
using test::TemporaryFiles;
using test::TestHome;
using test::TFailingSource;
using test::TRefusingStream;

const std::string kBoundary(skv::kBoundaryMarker);

os::FileTime FileTimeOf(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                        uint16_t second) {
  const os::SystemTime time = test::MakeSystemTime(year, month, day, hour, minute, second);
  os::FileTime result = 0;
  EXPECT_TRUE(os::SystemTimeToFileTime(time, result));
  return result;
}

TSekudocDocFields ExampleFields() {
  TSekudocDocFields fields;
  fields.Generator = "Sekuvo V1.0.10.20";
  // Covers the cases of escaping: the ampersand, angle brackets and tilde become character
  // references, the tab stays as it is, and the two UTF-8 bytes at the end become one reference,
  // &#xE9;.
  fields.IdRespondent = "R&D <Zeeland> ~\tcaf\xC3\xA9";
  fields.Recipient = "ontvangst@zebdal.example";
  fields.SurveyID = "KLV-2024";
  fields.TransActID = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  fields.SrcDataVersion = "2.1";
  // An odd second, which the date text rounds down: 12:00:01 appears as 120000.
  fields.SrcDataCreatedUTC = FileTimeOf(2004, 1, 1, 12, 0, 1);
  fields.SrcDataChangedUTC = FileTimeOf(2107, 12, 31, 23, 59, 59);
  fields.SrcDataDescription = "/home/resp/Vragenlijst 2024.xml";
  fields.Seed1 = 11;
  fields.Seed2 = 22;
  fields.Seed3 = 33;
  return fields;
}

// The variable parts of a document, as read back.
struct OpenedDocument {
  std::vector<std::string> lines;
  std::string transActCreatedUTC, transActCreatedLocal;
  std::string keyId;
  std::string documentKey;  // the 24 bytes K1 K2 K3
  std::vector<std::string> srcDataLines;
  // Starts with the IV, so it is one 8-byte block longer than the padded content.
  std::string ciphertext;
  std::string plain;
  std::string hashValue;
};

// Reads a document line by line against the fixed layout and opens its content.
OpenedDocument ReadDocument(const std::string& text, const TSekudocDocFields& fields,
                            std::string_view escapedIdRespondent) {
  OpenedDocument doc;
  doc.lines = SplitCrLf(text);
  size_t at = 0;
  // Running out of lines throws instead of only failing a check, because the loop that collects
  // the SrcData lines ends only at its closing tag or by this exception.
  auto next = [&]() -> std::string {
    if (at >= doc.lines.size()) throw std::runtime_error("document ends early");
    return doc.lines[at++];
  };
  auto valueOf = [&](const std::string& name) {
    const std::string line = next();
    const std::string start = "<" + name + ">", end = "</" + name + ">";
    EXPECT_EQ(line.substr(0, start.size()), start) << line;
    EXPECT_GE(line.size(), start.size() + end.size()) << line;
    // The min keeps the start position from wrapping below zero when the line is shorter than the
    // closing tag.
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
    return line.substr(start.size(), line.size() - start.size() - end.size());
  };
  // An empty format is expected in the document as the word Unspecified, not as an empty element.
  const std::string format = fields.SrcDataFormat.empty() ? "Unspecified" : fields.SrcDataFormat;

  EXPECT_EQ(next(), R"(<?xml version="1.0" encoding="utf-8"?>)");
  EXPECT_EQ(next(), "<KlovexMessage>");
  EXPECT_EQ(next(), "<Generator>" + fields.Generator + "</Generator>");
  // Without a provider the whole line is absent. Dates behave differently: without a usable time
  // their element stays, with nothing in it.
  if (!fields.SimpleMapiProvider.empty()) {
    EXPECT_EQ(next(), "<SimpleMapiProvider>" + fields.SimpleMapiProvider + "</SimpleMapiProvider>");
  }
  // This is the one field whose escaped form the caller passes in. The other fields are compared
  // exactly as they stand in the struct.
  EXPECT_EQ(next(), "<IdRespondent>" + std::string(escapedIdRespondent) + "</IdRespondent>");
  EXPECT_EQ(next(), "<Recipient>" + fields.Recipient + "</Recipient>");
  EXPECT_EQ(next(), "<SurveyID>" + fields.SurveyID + "</SurveyID>");
  EXPECT_EQ(next(), "<TransActID>" + fields.TransActID + "</TransActID>");
  doc.transActCreatedUTC = valueOf("TransActCreatedUTC");
  doc.transActCreatedLocal = valueOf("TransActCreatedLocal");
  EXPECT_EQ(next(), "<SrcDataFormat>" + format + "</SrcDataFormat>");
  EXPECT_EQ(next(), "<SrcDataVersion>" + fields.SrcDataVersion + "</SrcDataVersion>");
  EXPECT_EQ(next(), "<SrcDataSize>" + std::to_string(fields.SrcDataSize) + "</SrcDataSize>");
  EXPECT_EQ(next(), "<SrcDataCreatedUTC>" + SekudocDateText(fields.SrcDataCreatedUTC) +
                        "</SrcDataCreatedUTC>");
  EXPECT_EQ(next(), "<SrcDataChangedUTC>" + SekudocDateText(fields.SrcDataChangedUTC) +
                        "</SrcDataChangedUTC>");
  EXPECT_EQ(next(), "<SrcDataDescription>" + fields.SrcDataDescription + "</SrcDataDescription>");
  EXPECT_EQ(next(), "<PubAlg>RSAPkcs1V15</PubAlg>");
  EXPECT_EQ(next(), "<PubKeyIdAlg>SHA1</PubKeyIdAlg>");
  EXPECT_EQ(next(), "<PubKeyId>");
  // The key ID shares its line with the closing tag, whereas SymKey below has its closing tag on a
  // line of its own. Forty digits are the 20 bytes of a SHA-1 value.
  const std::string keyIdLine = next();
  EXPECT_TRUE(std::regex_match(keyIdLine, std::regex("[0-9A-F]{40}</PubKeyId>"))) << keyIdLine;
  doc.keyId = keyIdLine.substr(0, 40);
  EXPECT_EQ(next(), "<SymAlg>DES-EDE3-CBC-RIV</SymAlg>");
  EXPECT_EQ(next(), "<SymKey>");
  std::string wrappedHex;
  // Eight lines of 64 digits make 512 digits, or 256 bytes, the size of a block wrapped with a
  // 2048-bit RSA key.
  for (int i = 0; i < 8; ++i) {
    const std::string line = next();
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9A-F]{64}"))) << line;
    wrappedHex += line;
  }
  EXPECT_EQ(next(), "</SymKey>");
  EXPECT_EQ(next(), "<SrcDataHashAlg>SHA1</SrcDataHashAlg>");
  EXPECT_EQ(next(), "<SrcData>");
  // The closing tag is consumed but not stored. Empty lines are kept, because ExpectLineLayout
  // needs to see them.
  for (std::string line; (line = next()) != "</SrcData>";) doc.srcDataLines.push_back(line);
  doc.hashValue = valueOf("SrcDataHashVal");
  EXPECT_EQ(next(), "</KlovexMessage>");
  EXPECT_EQ(at, doc.lines.size()) << "lines after the end of the document";

  doc.documentKey = test::UnwrapDocumentKey(wrappedHex);
  std::string base64;
  for (const std::string& line : doc.srcDataLines) base64 += line;
  doc.ciphertext = DecodeBase64(base64);
  doc.plain = test::OpenCiphertext(doc.documentKey, doc.ciphertext);
  return doc;
}

// The Base64 line layout: full lines of `length`, an empty line after every 100th, then the
// closing line (empty when the text filled its last line).
void ExpectLineLayout(const std::vector<std::string>& lines, size_t length) {
  ASSERT_FALSE(lines.empty());
  // Counts full lines only, so the empty lines in between do not shift the multiples of 100.
  size_t full = 0;
  // Stops before the last line, which is the closing line and has its own check below.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    // The line before must not be empty: after the empty line the count still stands at 100, and a
    // second empty line has to fail the length check instead of being skipped as well.
    if (full > 0 && full % 100 == 0 && lines[i].empty() && (i == 0 || !lines[i - 1].empty())) {
      continue;  // the empty line after the 100th, 200th, ... full line
    }
    ASSERT_EQ(lines[i].size(), length) << "line " << i;
    ++full;
  }
  // A last line of full length is an error, since a full line has to be followed by an empty
  // closing line.
  EXPECT_LT(lines.back().size(), length);
}

class DocCoderTest : public ::testing::Test {
 protected:
  std::string Code(const std::string& plain, const TSekudocDocFields& fields) {
    TMemoryStream source, target;
    Fill(source, plain);
    TSekudocDocCoder coder(fields, target, key_);
    EXPECT_EQ(coder.BlockSize(), 24);
    // The count -1 takes the whole source. No closing call follows before the hash and the target
    // are read, so CopyFrom also has to finish the document.
    EXPECT_EQ(coder.CopyFrom(source, -1), static_cast<int64_t>(plain.size()));
    EXPECT_EQ(coder.HashValue(), test::Sha1Hex(plain));
    return ContentOf(target);
  }

  TestHome home_;
  TRSAPublicResourceKey key_;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from DocCoderTest.
class DocCoderSizeTest : public DocCoderTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(DocCoderSizeTest, DocumentFollowsTheLayoutAndOpens) {
  const size_t size = GetParam();
  const std::string plain = PatternBytes(size);
  TSekudocDocFields fields = ExampleFields();
  fields.SrcDataSize = static_cast<int32_t>(size);

  const std::string before = SekudocDateText(os::GetSystemTimeAsFileTime());
  const std::string text = Code(plain, fields);
  const std::string after = SekudocDateText(os::GetSystemTimeAsFileTime());

  const OpenedDocument doc =
      ReadDocument(text, fields, "R&#x26;D &#x3C;Zeeland&#x3E; &#x7E;\tcaf&#xE9;");
  EXPECT_EQ(doc.plain, plain);
  // One block for the IV, and padding of 1 to 8 bytes. 23 bytes are padded to 24 and give 32 in
  // all; 24 bytes get a whole block of padding and give 40.
  EXPECT_EQ(doc.ciphertext.size(), 8 * (size / 8) + 16);
  EXPECT_EQ(doc.hashValue, test::Sha1Hex(plain));
  EXPECT_EQ(doc.keyId, key_.Sha1Id());
  ExpectLineLayout(doc.srcDataLines, 72);
  // The date text has a fixed width with the year first, so comparing strings compares times. All
  // three are rounded down to an even second in the same way, so the creation time cannot fall
  // below the earlier reading.
  EXPECT_GE(doc.transActCreatedUTC, before);
  EXPECT_LE(doc.transActCreatedUTC, after);
  // Only the form is checked, as the local time depends on the time zone: hours 00 to 23, and an
  // even last digit because of the two-second steps.
  EXPECT_TRUE(std::regex_match(doc.transActCreatedLocal,
                               std::regex("\\d{8} ([01]\\d|2[0-3])[0-5]\\d[0-5][02468]")));
  // The key bytes never stand in clear in the document, raw or as hexadecimal digits.
  EXPECT_EQ(text.find(doc.documentKey), std::string::npos);
  EXPECT_EQ(text.find(test::ToHex(doc.documentKey)), std::string::npos);
}

// 0: only IV and padding block; 23 and 24: around the coder's unit; 4097: a full pass of 4080
// bytes and 17 for the trailer; 20000: more than 200 Base64 lines.
INSTANTIATE_TEST_SUITE_P(Sizes, DocCoderSizeTest, ::testing::Values(0, 1, 23, 24, 4097, 20000));

TEST_F(DocCoderTest, EmptyQuestionnaireHasOneLineOfCipherText) {
  const TSekudocDocFields fields = ExampleFields();
  const OpenedDocument doc =
      ReadDocument(Code("", fields), fields, "R&#x26;D &#x3C;Zeeland&#x3E; &#x7E;\tcaf&#xE9;");
  ASSERT_EQ(doc.srcDataLines.size(), 1u);
  // The IV and one block of padding are 16 bytes, which Base64 turns into six groups of four
  // characters.
  EXPECT_EQ(doc.srcDataLines[0].size(), 24u);
  EXPECT_EQ(doc.hashValue, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");  // SHA-1 of nothing
}

TEST_F(DocCoderTest, OptionalAndDefaultedFields) {
  TSekudocDocFields fields = ExampleFields();
  fields.IdRespondent = "plain";
  fields.SimpleMapiProvider = "Thunderbird";
  fields.SrcDataFormat = "XML";
  fields.SrcDataSize = INT32_MIN;  // the low 32 bits of a 2 GiB file
  // One second before the earliest date the text form can hold. Together with the 0 below, it has
  // to give an empty element.
  fields.SrcDataCreatedUTC = FileTimeOf(1979, 12, 31, 23, 59, 59);
  fields.SrcDataChangedUTC = 0;
  const OpenedDocument doc = ReadDocument(Code("abc", fields), fields, "plain");
  // Index 3 comes right after the XML declaration, the root tag and the Generator line.
  EXPECT_EQ(doc.lines[3], "<SimpleMapiProvider>Thunderbird</SimpleMapiProvider>");
  EXPECT_NE(std::find(doc.lines.begin(), doc.lines.end(), "<SrcDataSize>-2147483648</SrcDataSize>"),
            doc.lines.end());
  EXPECT_NE(
      std::find(doc.lines.begin(), doc.lines.end(), "<SrcDataCreatedUTC></SrcDataCreatedUTC>"),
      doc.lines.end());
  EXPECT_NE(
      std::find(doc.lines.begin(), doc.lines.end(), "<SrcDataChangedUTC></SrcDataChangedUTC>"),
      doc.lines.end());
}

TEST_F(DocCoderTest, EveryDocumentHasItsOwnKey) {
  const TSekudocDocFields fields = ExampleFields();
  const std::string escaped = "R&#x26;D &#x3C;Zeeland&#x3E; &#x7E;\tcaf&#xE9;";
  const OpenedDocument first = ReadDocument(Code("same", fields), fields, escaped);
  const OpenedDocument second = ReadDocument(Code("same", fields), fields, escaped);
  // Both runs have the same input, public key and seeds, so the seeds alone must not determine the
  // document key.
  EXPECT_NE(first.documentKey, second.documentKey);
  EXPECT_NE(first.ciphertext, second.ciphertext);
}

TEST_F(DocCoderTest, TargetThatRefusesALineFailsTheDocument) {
  TMemoryStream source;
  Fill(source, "questionnaire");
  TRefusingStream target(100);
  const TSekudocDocFields fields = ExampleFields();
  // Built outside the lambda, so the constructor has to succeed on this target and the error has
  // to come from CopyFrom.
  TSekudocDocCoder coder(fields, target, key_);
  EXPECT_EQ(MessageOf<EOutputBuffer>([&] { coder.CopyFrom(source, -1); }),
            "In outputbuffer: TSekudocDocCoder: some output not written");
}

TEST_F(DocCoderTest, KeyWithoutNumbersIsRefused) {
  TMemoryStream target;
  TRSAPublicKey empty;
  const TSekudocDocFields fields = ExampleFields();
  // Here the constructor itself has to throw, before a single byte of the questionnaire is handed
  // over.
  EXPECT_EQ(MessageOf<ESekudocConvertor>([&] { TSekudocDocCoder coder(fields, target, empty); }),
            "Public Key not loaded");
}

TEST_F(DocCoderTest, UnfinishedCoderWritesNothingMoreWhenDestroyed) {
  const TSekudocDocFields fields = ExampleFields();
  TMemoryStream target;
  int64_t written = 0;
  {
    TSekudocDocCoder coder(fields, target, key_);
    const std::string plain = PatternBytes(5000);
    coder.Write(plain.data(), static_cast<int32_t>(plain.size()));
    written = target.Size();
    // Some output must already exist, or the comparison after the block would hold for a coder
    // that had written nothing at all.
    EXPECT_GT(written, 0);
  }
  EXPECT_EQ(target.Size(), written);
}

struct DateCase {
  const char* name;
  os::FileTime time;
  const char* text;
};

TEST(SekudocDateTextTest, TwoSecondFileDateForm) {
  // Odd seconds drop to the even one below, so 59 becomes 58. Times before 1980 or after 2107, and
  // the value 0, give an empty text.
  const DateCase kCases[] = {
      {"EvenSecond", FileTimeOf(2004, 1, 1, 12, 0, 0), "20040101 120000"},
      {"OddSecondRoundsDown", FileTimeOf(2024, 2, 29, 23, 59, 59), "20240229 235958"},
      {"FirstDay", FileTimeOf(1980, 1, 1, 0, 0, 0), "19800101 000000"},
      {"LastDay", FileTimeOf(2107, 12, 31, 23, 59, 59), "21071231 235958"},
      {"Before1980", FileTimeOf(1979, 12, 31, 23, 59, 59), ""},
      {"After2107", FileTimeOf(2108, 1, 1, 0, 0, 0), ""},
      {"NoTime", 0, ""},
  };
  for (const DateCase& c : kCases) EXPECT_EQ(SekudocDateText(c.time), c.text) << c.name;
}

// ---- The converter ------------------------------------------------------------------------

struct SecuredText {
  std::vector<std::string> bodyLines;
  std::string document;
};

// The boundary lines, the empty lines around the body, and the body decoded.
SecuredText ReadSecuredText(const std::string& text) {
  SecuredText secured;
  const std::vector<std::string> lines = SplitCrLf(text);
  // The smallest text has five lines: boundary, empty line, one line of body, empty line,
  // boundary. The body is therefore what remains without two lines at either end.
  EXPECT_GE(lines.size(), 5u);
  EXPECT_EQ(lines.front(), kBoundary);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), kBoundary);
  secured.bodyLines.assign(lines.begin() + 2, lines.end() - 2);
  std::string base64;
  for (const std::string& line : secured.bodyLines) base64 += line;
  secured.document = DecodeBase64(base64);
  return secured;
}

class ConverterTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSekudocConvertor> MakeConverter() {
    auto converter = std::make_unique<TSekudocConvertor>(input_, output_, 1, 2, 3);
    converter->IdRespondent = "plain";
    converter->Recipient = "ontvangst@zebdal.example";
    converter->SurveyID = "KLV";
    // The size is taken at this moment, so a test has to fill input_ before it calls
    // MakeConverter.
    converter->SrcDataSize = static_cast<int32_t>(input_.Size());
    converter->SrcDataDescription = "/home/resp/vragenlijst.xml";
    return converter;
  }

  TestHome home_;
  TMemoryStream input_, output_;
};

TEST_F(ConverterTest, SecuredTextHoldsTheDocumentBetweenBoundaryLines) {
  const std::string plain = PatternBytes(30000);
  Fill(input_, plain);
  auto converter = MakeConverter();
  converter->DebugForTests = true;
  EXPECT_TRUE(converter->Convert());

  const SecuredText secured = ReadSecuredText(ContentOf(output_));
  ExpectLineLayout(secured.bodyLines, 64);
  // Makes sure that the text is long enough for the empty lines after the 100th and 200th full
  // line to occur.
  EXPECT_GT(secured.bodyLines.size(), 200u);

  // With DebugForTests set, the converter leaves the inner document in this file. It has to equal,
  // byte for byte, what comes out of the outer Base64 layer.
  std::ifstream debug(GetTempDirectory() + "Sekuvo.dbg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(debug), {}), secured.document);

  // The converter itself serves as the expected fields, so the Generator and TransActID that it
  // filled in are compared with the document too.
  const OpenedDocument doc = ReadDocument(secured.document, *converter, "plain");
  EXPECT_EQ(doc.plain, plain);
  // No key was loaded in this test, so the document has to name the built-in one.
  TRSAPublicResourceKey builtIn;
  EXPECT_EQ(doc.keyId, builtIn.Sha1Id());
}

class ConverterReceiverTest : public ConverterTest, public ::testing::WithParamInterface<size_t> {};

// The secured file as the holder builds it (explanation, the converter's text, two zero bytes),
// opened the way the office does.
TEST_P(ConverterReceiverTest, OfficeOpensTheSecuredFile) {
  const std::string plain = PatternBytes(GetParam());
  const std::string preamble = "De ingevulde vragenlijst is versleuteld opgenomen in \r\n";
  Fill(input_, plain);
  // Written before the conversion, so the converter has to continue at the current position of the
  // output and leave earlier bytes alone.
  output_.WriteBuffer(preamble.data(), static_cast<int32_t>(preamble.size()));
  auto converter = MakeConverter();
  converter->IdRespondent = "R&D ~ caf\xC3\xA9";
  ASSERT_TRUE(converter->Convert());
  output_.WriteBuffer("\0\0", 2);

  const test::TReceivedDocument received =
      test::OpenSecuredText(ContentOf(output_), nullptr, plain);
  EXPECT_EQ(received.preamble, preamble);
  EXPECT_EQ(received.trailer, std::string(2, '\0'));
  EXPECT_EQ(received.Field("TransActID"), converter->TransActID);
  EXPECT_EQ(received.Field("SrcDataSize"), std::to_string(plain.size()));
  EXPECT_EQ(received.Text("IdRespondent"), "R&D ~ caf\xC3\xA9");
  EXPECT_EQ(received.Field("SrcDataHashVal"), test::Sha1Hex(plain));
}

// 300001: several chunks of the cipher's thread, more than are ever on their way at once.
INSTANTIATE_TEST_SUITE_P(Sizes, ConverterReceiverTest,
                         ::testing::Values(0, 1, 24, 4097, 30000, 300001));

TEST_F(ConverterTest, MessageNumberIsTheTransactionGuid) {
  Fill(input_, "abc");
  auto converter = MakeConverter();
  // Checked before Convert runs: the number has to exist from construction on, since callers read
  // it from the converter.
  ASSERT_TRUE(std::regex_match(
      converter->TransActID,
      std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}")));
  EXPECT_FALSE(converter->Generator.empty());
  converter->Convert();
  const SecuredText secured = ReadSecuredText(ContentOf(output_));
  EXPECT_NE(secured.document.find("<TransActID>" + converter->TransActID + "</TransActID>"),
            std::string::npos);
  // A second converter that never runs must already have another number.
  EXPECT_NE(TSekudocConvertor(input_, output_, 0, 0, 0).TransActID, converter->TransActID);
}

TEST_F(ConverterTest, KeyFileIsUsedWhenGiven) {
  TMemoryStream keyFile;
  TRSAPublicResourceKey builtIn;
  builtIn.SaveToStream(keyFile);
  // Back to the start, so that loading reads what was just saved.
  keyFile.SetPosition(0);
  Fill(input_, "abc");
  auto converter = MakeConverter();
  // The file holds the same key as the built-in one, so ReadDocument can still unwrap the document
  // key.
  converter->LoadPublicKey(&keyFile);
  ASSERT_NE(converter->Key(), nullptr);
  converter->Convert();
  const OpenedDocument doc =
      ReadDocument(ReadSecuredText(ContentOf(output_)).document, *converter, "plain");
  EXPECT_EQ(doc.plain, "abc");
}

TEST_F(ConverterTest, UnreadableKeyFileFailsBeforeAnyOutput) {
  TMemoryStream keyFile;
  Fill(keyFile, "<RSAPrivateKey><modulus>1</modulus></RSAPrivateKey>");
  auto converter = MakeConverter();
  // Only the beginning of the message is checked; the text after the colon may vary.
  EXPECT_THAT(MessageOf<ESekudocConvertor>([&] { converter->LoadPublicKey(&keyFile); }),
              ::testing::Optional(::testing::StartsWith("Public Key not loadable: ")));
  EXPECT_EQ(converter->Key(), nullptr);
  EXPECT_EQ(output_.Size(), 0);
}

TEST_F(ConverterTest, NoTemporaryFileIsLeft) {
  Fill(input_, PatternBytes(100000));
  // The converter is a temporary and is destroyed at the end of this statement, before the search
  // for leftover files.
  MakeConverter()->Convert();
  EXPECT_TRUE(TemporaryFiles().empty());
}

struct OutputFailureCase {
  const char* name;
  int64_t limit;  // bytes the output takes; 0 or less: counted back from the end of the text
  const char* message;
  // Stands last and has a default, so that a row gives it only when it needs a larger input.
  size_t inputSize = 5000;
};

void PrintTo(const OutputFailureCase& row, std::ostream* out) { *out << row.name; }

class ConverterOutputTest : public ConverterTest,
                            public ::testing::WithParamInterface<OutputFailureCase> {};

TEST_P(ConverterOutputTest, OutputThatTakesFewerBytesFailsTheRun) {
  const OutputFailureCase& c = GetParam();
  Fill(input_, PatternBytes(c.inputSize));
  int64_t limit = c.limit;
  // A trial run measures the whole text and the limit is counted back from its end: with 9000
  // bytes, -20 becomes 8980. This relies on two runs over the same input giving texts of equal
  // length.
  if (limit <= 0) {
    TMemoryStream whole;
    TSekudocConvertor(input_, whole, 0, 0, 0).Convert();
    // The trial run has read the input to its end; without this the real run would find nothing
    // left to convert.
    input_.SetPosition(0);
    limit += whole.Size();
  }
  TRefusingStream output(limit);
  TSekudocConvertor converter(input_, output, 0, 0, 0);
  EXPECT_EQ(MessageOf<ESekudocConvertor>([&] { converter.Convert(); }), c.message);
}

// The limits 10 and -20 stop the run in a boundary line, which is reported as "Output not
// written". The other three hit the Base64 text between them, where the stream's own error arrives
// with the prefix "In outputbuffer: ". The input of 1000000 bytes is large enough for the output
// to fail while much of it is still unread.
INSTANTIATE_TEST_SUITE_P(
    Limits, ConverterOutputTest,
    ::testing::Values(OutputFailureCase{"BoundaryLine", 10, "Output not written"},
                      OutputFailureCase{"Body", 2000, "In outputbuffer: Stream write error"},
                      OutputFailureCase{"WhileTheCipherRuns", 200000,
                                        "In outputbuffer: Stream write error", 1000000},
                      OutputFailureCase{"ClosingLine", -60, "In outputbuffer: Stream write error"},
                      OutputFailureCase{"LastBoundary", -20, "Output not written"}),
    [](const auto& row) { return std::string(row.param.name); });

// At once, and after the cipher's thread has taken several chunks.
TEST_F(ConverterTest, FailingInputFailsTheRunWithItsMessage) {
  for (const int64_t goodBytes : {int64_t{4096}, int64_t{600000}}) {
    TFailingSource input(PatternBytes(1000000), goodBytes, "questionnaire unreadable");
    TMemoryStream output;
    TSekudocConvertor converter(input, output, 0, 0, 0);
    // The source's own message has to survive, with only the prefix added, even when the exception
    // passes from one thread to another.
    EXPECT_EQ(MessageOf<ESekudocConvertor>([&] { converter.Convert(); }),
              "In outputbuffer: questionnaire unreadable")
        << goodBytes;
  }
}

}  // namespace
}  // namespace sekuvo
