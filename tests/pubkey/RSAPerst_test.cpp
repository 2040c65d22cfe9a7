/*
 * Checks how a public key passes between its XML form, its numbers and its SHA-1 identifier, and
 * how its generation time is read and written. Small builders nest the XML from the inside out, so
 * that a table row can spoil one part of an otherwise good key, and LoadError turns each load into
 * a message to compare. Saving is checked against the exact text and by loading the result again.
 * The number and time formatting that the saved form relies on is then tested by itself.
 */
#include "pubkey/RSAPerst.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "rtl/Exception.h"
#include "tests/pubkey/support/PubkeyTestSupport.h"
#include "tests/support/MemoryStreams.h"
#include "tests/support/MessageOf.h"
#include "tests/support/SystemTimes.h"

namespace sekuvo {
namespace {

using test::BigNumFromHex;
using test::ContentOf;
using test::MessageOf;
using test::StreamOf;
using test::UpperHex;

// Computes the expected identifiers through OpenSSL directly, so that they do not depend on the
// code under test. Each byte gives two uppercase digits, the high half first.
std::string Sha1Hex(const std::vector<uint8_t>& data) {
  uint8_t digest[20];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr), 1);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Hexadecimal digits of 2^(bits-1): a number of exactly `bits` significant bits.
std::string NumberOfBits(int bits) {
  // The first digit carries the top bit and each zero adds four bits: 2048 gives 2047 % 4 = 3, so
  // "8" and 511 zeros; 2049 gives "1" and 512 zeros.
  return std::string(1, "1248"[(bits - 1) % 4]) +
         std::string(static_cast<size_t>(bits - 1) / 4, '0');
}

std::string BigNumXml(const std::string& name, const std::string& children) {
  return "<" + name + ">" + children + "</" + name + ">";
}

// 65537 has 17 significant bits but is written as whole bytes, hence the leading zero digit.
const std::string kExponent =
    BigNumXml("publicExponent", "<bitcount>17</bitcount><sign>+</sign><hexvalue>010001</hexvalue>");

std::string Modulus(const std::string& children) { return BigNumXml("modulus", children); }

// `bits` is the real size of the number and `bitcount` only the text that claims it, so that a row
// can make the two disagree.
std::string ModulusOfBits(int bits, const std::string& bitcount = "2048") {
  return Modulus("<bitcount>" + bitcount + "</bitcount><sign>+</sign><hexvalue>" +
                 NumberOfBits(bits) + "</hexvalue>");
}

std::string KeyXml(const std::string& children) { return BigNumXml("RSAPublicKey", children); }

// Runs one load on a new key. Errors of derived classes, such as EConvertError, come back as their
// message too.
std::string LoadError(const std::string& xml) {
  TRSAPublicKey key;
  auto stream = StreamOf(xml);
  return MessageOf<Exception>([&] { key.LoadFromStream(*stream); }).value_or("no error");
}

struct LoadCase {
  const char* what;
  std::string xml;
  std::string error;  // "no error" when the key loads
};

// At key level the order is free and unknown children are skipped, but there must be exactly one
// modulus and one exponent. Within a number the rules are stricter: an unknown child is an error
// and hexvalue is required, while bitcount and sign may be left out.
TEST(KeyXml, LoadingChecksEveryPartOfTheKey) {
  const std::string good = ModulusOfBits(2048);
  // The claimed bit count may be 7 above the real one (2055 over 2048), but 8 above (2048 over
  // 2040) or 1 below (2048 over 2049) is refused. The wrapped hexvalue has 6 + 506 = 512 digits
  // once the white space is dropped. The malformed row is cut after 40 characters, inside the
  // closing bitcount tag, and 40 is also the position in its message.
  const LoadCase cases[] = {
      {"plain", KeyXml(good + kExponent), "no error"},
      {"any order, other children ignored",
       KeyXml(kExponent + "<comment>x</comment>" + good + "<PubKeyId>0000</PubKeyId>"), "no error"},
      {"lower case hexvalue over several lines",
       KeyXml(Modulus("<hexvalue>\r\n  c0ffee\r\n  " + std::string(506, '0') + "\n</hexvalue>") +
              kExponent),
       "no error"},
      {"bit count 2055 over 2048 bits", KeyXml(ModulusOfBits(2048, "2055") + kExponent),
       "no error"},
      {"number of 2040 bits", KeyXml(ModulusOfBits(2040) + kExponent),
       "Parsing XML modulus: bitcount does not match hexvalue"},
      {"number of 2049 bits", KeyXml(ModulusOfBits(2049) + kExponent),
       "Parsing XML modulus: bitcount does not match hexvalue"},
      {"bit count not a number", KeyXml(ModulusOfBits(2048, "abc") + kExponent),
       "'abc' is not a valid integer value"},
      {"sign x", KeyXml(Modulus("<sign>x</sign><hexvalue>01</hexvalue>") + kExponent),
       "Element modulus has invalid value"},
      {"hexvalue with G", KeyXml(Modulus("<hexvalue>0G</hexvalue>") + kExponent),
       "Element modulus has invalid value"},
      {"no hexvalue", KeyXml(Modulus("<bitcount>2048</bitcount><sign>+</sign>") + kExponent),
       "Element modulus is not complete"},
      {"extra child", KeyXml(Modulus("<hexvalue>01</hexvalue><foo>1</foo>") + kExponent),
       "Parsing XML modulus failed"},
      {"private key element", BigNumXml("RSAPrivateKey", good + kExponent), "RSAKey XML not found"},
      {"no publicExponent", KeyXml(good + "<other>1</other>"), "RSAKey XML not found"},
      {"two moduli", KeyXml(good + good + kExponent), "RSAKey XML not found"},
      {"two exponents", KeyXml(kExponent + good + kExponent), "RSAKey XML not found"},
      {"malformed XML", KeyXml(good + kExponent).substr(0, 40),
       "SimpleXMLParser: bitcount: 40: XMLReadName: TAGCLOSE expected"},
  };
  for (const LoadCase& c : cases) EXPECT_EQ(LoadError(c.xml), c.error) << c.what;
}

// Leaves the bit count out, so that rows can vary the digits without keeping a count in step.
std::string Exponent(const std::string& sign, const std::string& hex) {
  return BigNumXml("publicExponent", "<sign>" + sign + "</sign><hexvalue>" + hex + "</hexvalue>");
}

// Keys that load but must never wrap a document key: the exponent must be odd, at least 3 and
// below the modulus, and the modulus positive with 2048 to 16384 bits.
TEST(KeyXml, RefusesKeysThatCannotProtectTheDocumentKey) {
  const std::string good = ModulusOfBits(2048);
  // 512 digits with the top bit set make exactly 2048 bits. The last digit is 1, so the number is
  // odd and, used as an exponent, gets past the evenness check to the comparison with the modulus.
  // Changing the first digit to F gives a larger number of the same length.
  const std::string modulusHex = "C" + std::string(511, '1');
  const std::string modulus = Modulus("<hexvalue>" + modulusHex + "</hexvalue>");
  const std::string prefix = "RSA key not usable: ";
  // The order of the checks shows in the messages: 2 is even but is reported as less than 3, and
  // so is a negative exponent. Both size limits are inclusive, since 2048 and 16384 bits load.
  const LoadCase cases[] = {
      {"exponent 3", KeyXml(modulus + Exponent("+", "03")), "no error"},
      {"16384 bits", KeyXml(ModulusOfBits(16384, "16384") + kExponent), "no error"},
      {"exponent 1", KeyXml(modulus + Exponent("+", "01")),
       prefix + "the public exponent is less than 3"},
      {"exponent 0", KeyXml(modulus + Exponent("+", "00")),
       prefix + "the public exponent is less than 3"},
      {"exponent 2", KeyXml(modulus + Exponent("+", "02")),
       prefix + "the public exponent is less than 3"},
      {"even exponent", KeyXml(modulus + Exponent("+", "010000")),
       prefix + "the public exponent is even"},
      {"negative exponent", KeyXml(modulus + Exponent("-", "010001")),
       prefix + "the public exponent is less than 3"},
      {"exponent equal to the modulus", KeyXml(modulus + Exponent("+", modulusHex)),
       prefix + "the public exponent is not less than the modulus"},
      {"exponent above the modulus", KeyXml(modulus + Exponent("+", "F" + modulusHex.substr(1))),
       prefix + "the public exponent is not less than the modulus"},
      {"negative modulus",
       KeyXml(Modulus("<sign>-</sign><hexvalue>" + modulusHex + "</hexvalue>") + kExponent),
       prefix + "the modulus is negative"},
      {"512 bits", KeyXml(ModulusOfBits(512, "512") + kExponent),
       prefix + "the modulus has 512 bits, fewer than 2048"},
      {"20000 bits", KeyXml(ModulusOfBits(20000, "20000") + kExponent),
       prefix + "the modulus has 20000 bits, more than 16384"},
      {"zero modulus", KeyXml(Modulus("<hexvalue>00</hexvalue>") + kExponent),
       prefix + "the modulus has 0 bits, fewer than 2048"},
  };
  for (const LoadCase& c : cases) EXPECT_EQ(LoadError(c.xml), c.error) << c.what;
}

TEST(KeyXml, TheBitCountMayNotBeAWordOfAnotherKind) {
  TRSAPublicKey key;
  auto stream = StreamOf(KeyXml(ModulusOfBits(2048, "abc") + kExponent));
  // The table above compares only the text; this fixes the exception class as well.
  EXPECT_THROW(key.LoadFromStream(*stream), EConvertError);
}

// The demonstration key in a TRSAPublicKey, with a fixed generation time.
class DemoKeyXml : public ::testing::Test {
 protected:
  DemoKeyXml() : privateKey_(test::LoadDemoOfficePrivateKey()) {
    key_.SetKey(test::KeyNumbers(privateKey_.get()));
    // The third field is the day of the week: Thursday 1 January 2004, 12:00:37.5. The odd second
    // and the milliseconds make the rounding visible, as the saved text says 36.
    key_.SetGenerated(os::SystemTime{2004, 1, 4, 1, 12, 0, 37, 500});
  }
  std::string Saved() {
    TMemoryStream stream;
    key_.SaveToStream(stream);
    return ContentOf(stream);
  }
  test::TPkeyPtr privateKey_;
  TRSAPublicKey key_;
};

TEST_F(DemoKeyXml, SaveWritesTheDocumentedForm) {
  std::string modulusLines = UpperHex(*key_.Key()->Modulus);
  ASSERT_EQ(modulusLines.size(), 512u);
  // Works from the back, so that a break already inserted does not shift the offsets still to
  // come. Offsets 448 down to 64 give seven breaks between eight lines.
  for (size_t at = 448; at > 0; at -= 64) modulusLines.insert(at, "\r\n");

  // The identifier is taken from the key itself, so only its place in the text is tested here; its
  // value has a test of its own.
  EXPECT_EQ(Saved(),
            "<RSAPublicKey>\r\n"
            "<utcGenerated>20040101 120036</utcGenerated>\r\n"
            "<PubKeyId>" +
                key_.Sha1Id() +
                "</PubKeyId>\r\n"
                "<modulus>\r\n<bitcount>2048</bitcount><sign>+</sign>\r\n<hexvalue>\r\n" +
                modulusLines +
                "\r\n</hexvalue>\r\n</modulus>\r\n"
                "<publicExponent>\r\n<bitcount>17</bitcount><sign>+</sign>\r\n"
                "<hexvalue>\r\n010001\r\n</hexvalue>\r\n</publicExponent>\r\n"
                "</RSAPublicKey>");
}

TEST_F(DemoKeyXml, ASavedKeyLoadsAgainWithTheSameNumbersIdentifierAndTime) {
  TRSAPublicKey loaded;
  auto stream = StreamOf(Saved());
  loaded.LoadFromStream(*stream);
  EXPECT_EQ(*loaded.Key()->Modulus, *key_.Key()->Modulus);
  EXPECT_EQ(*loaded.Key()->PublicExponent, *key_.Key()->PublicExponent);
  EXPECT_EQ(loaded.Sha1Id(), key_.Sha1Id());
  ASSERT_TRUE(loaded.GeneratedSet());
  // Compared as text because saving drops the half second and the odd second: 37.5 went in and 36
  // comes back, so the two times are not equal field by field.
  EXPECT_EQ(FormatGeneratedTime(loaded.Generated()), "20040101 120036");
}

TEST_F(DemoKeyXml, TheIdentifierIsTheSha1OfTheExponentWordAndTheModulusBytes) {
  // The exponent 65537 as a 32-bit word, lowest byte first; the modulus follows with its highest
  // byte first.
  std::vector<uint8_t> input = {0x01, 0x00, 0x01, 0x00};
  const auto& modulus = key_.Key()->Modulus->Magnitude;
  ASSERT_EQ(modulus.size(), 256u);
  input.insert(input.end(), modulus.begin(), modulus.end());
  EXPECT_EQ(key_.Sha1Id(), Sha1Hex(input));
}

TEST(KeyIdentifier, AnExponentOfMoreThanFourBytesCountsAsFFFFFFFF) {
  auto numbers = std::make_unique<TRSAKey>();
  numbers->Modulus = BigNumFromHex("C0FFEE");
  // 2^40 takes six bytes and does not fit the four-byte exponent word, which is then filled with
  // FF. SetKey takes these numbers although loading them from XML would fail on the size of the
  // modulus.
  numbers->PublicExponent = BigNumFromHex("10000000000");  // 2^40
  TRSAPublicKey key;
  key.SetKey(std::move(numbers));
  EXPECT_EQ(key.Sha1Id(), Sha1Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0xFF, 0xEE}));
}

TEST(KeyIdentifier, NeedsAKeyWithAModulus) {
  TRSAPublicKey key;
  EXPECT_EQ(MessageOf<Exception>([&] { key.Sha1Id(); }), "Sha1Id: No key");
  // A key object without numbers is a different state from no key at all, and has its own message.
  key.SetKey(std::make_unique<TRSAKey>());
  EXPECT_EQ(MessageOf<Exception>([&] { key.Sha1Id(); }), "Sha1Id: conversion problem");
}

TEST(KeyXml, SavingAKeyWithoutATimeWritesTheCurrentTimeAtEvenSeconds) {
  TRSAPublicKey key;
  key.SetKey(test::KeyNumbers(test::LoadDemoOfficePrivateKey().get()));
  TMemoryStream stream;
  key.SaveToStream(stream);
  // Saving stores the time it wrote in the key. The expected text is taken from there and not from
  // the clock, which may have moved on.
  ASSERT_TRUE(key.GeneratedSet());
  const std::string text = ContentOf(stream);
  const std::string time = FormatGeneratedTime(key.Generated());
  EXPECT_NE(text.find("<utcGenerated>" + time + "</utcGenerated>"), std::string::npos);
  EXPECT_EQ((time.back() - '0') % 2, 0);
}

TEST(KeyXml, LoadingIntoABorrowedKeyIsRefused) {
  TRSAKey borrowed;
  TRSAPublicKey key;
  // The key object only points at `borrowed`, which stays the property of the caller. Loading
  // would have to replace its numbers, so it is refused.
  key.BorrowKey(borrowed);
  auto stream = StreamOf(KeyXml(ModulusOfBits(2048) + kExponent));
  EXPECT_EQ(MessageOf<Exception>([&] { key.LoadFromStream(*stream); }),
            "LoadFromStream: RSAKey not owned");
  key.Clear();
  // Clear does not let go of a borrowed key either.
  EXPECT_EQ(key.Key(), &borrowed);
}

TEST(XmlBigNum, WithoutLineBreaksTheBlockIsOneLine) {
  // The XML object gets a plain pointer and does not own the number. Declared first, the number is
  // destroyed last.
  const TBigNumPtr number = BigNumFromHex("10001");
  TXMLBigNum xml;
  xml.Attach(number.get());
  xml.SetName("publicExponent");
  xml.SetLineBreaks(false);
  TMemoryStream stream;
  xml.SaveToStream(stream);
  EXPECT_EQ(ContentOf(stream),
            "<publicExponent><bitcount>17</bitcount><sign>+</sign><hexvalue>010001</hexvalue>"
            "</publicExponent>");
}

TEST(XmlBigNum, WithoutANumberThereIsNothingToCountOrWrite) {
  TXMLBigNum xml;
  TMemoryStream stream;
  EXPECT_EQ(MessageOf<Exception>([&] { xml.NumBits(); }), "BigNum not allocated");
  EXPECT_EQ(MessageOf<Exception>([&] { xml.SaveToStream(stream); }), "BigNum not allocated");
  // The check comes before the opening tag, so a failed save leaves no half element behind.
  EXPECT_EQ(stream.Size(), 0);
}

TEST(XmlBigNum, ANegativeSignIsKeptAndWritten) {
  TXMLBigNum xml;
  auto stream = StreamOf(Modulus("<sign>-</sign><hexvalue>0F</hexvalue>"));
  const TSimpleXMLNode node(*stream);
  // The element name is taken over as well: no SetName is called, yet the number is written as
  // modulus.
  xml.LoadFromXML(&node);
  EXPECT_TRUE(xml.BigNum()->Negative);
  xml.SetLineBreaks(false);
  TMemoryStream out;
  xml.SaveToStream(out);
  // The bit count is that of the magnitude, without leading zeros or the sign: 0F has 4 bits, not
  // 8.
  EXPECT_EQ(ContentOf(out),
            "<modulus><bitcount>4</bitcount><sign>-</sign><hexvalue>0F</hexvalue></modulus>");
}

struct HexCase {
  const char* number;  // hexadecimal, as OpenSSL reads it
  // Zero means no line breaks at all.
  uint32_t digitsPerLine;
  const char* text;
};

TEST(BigNumToHex, WritesAnEvenNumberOfUppercaseDigitsInLines) {
  // The zero that makes the digit count even is not counted for the line: 123 splits into 12 and 3
  // and becomes 012 and 3. The sign is dropped, so -7f gives 7F, and zero still gives two digits.
  const HexCase cases[] = {
      {"0", 64, "00"},         {"10001", 64, "010001"},
      {"abcd", 2, "AB\r\nCD"}, {"123", 2, "012\r\n3"},  // the first line is one digit longer
      {"-7f", 0, "7F"},        {"123456", 0, "123456"},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(BigNumToHex(*BigNumFromHex(c.number), c.digitsPerLine), c.text) << c.number;
  }
}

TEST(BigNumToHex, AModulusOf2048BitsGivesEightLinesOf64Digits) {
  const std::string text = BigNumToHex(*BigNumFromHex(NumberOfBits(2048).c_str()), 64);
  // 512 digits and seven breaks of two characters, 526 in all; no break follows the last line.
  EXPECT_EQ(text.size(), 512u + 7 * 2);
  EXPECT_EQ(text.substr(0, 66), "8" + std::string(63, '0') + "\r\n");
}

// Used in both directions: `text` is the input when parsing and the expected result when
// formatting.
struct TimeCase {
  const char* text;
  os::SystemTime time;
};

TEST(GeneratedTime, ParsesTheDigitsOfThePattern) {
  // Digits fill year, month, day, hour, minute and second in turn, and other characters are
  // skipped. Fields without digits stay 0, and digits after the fourteenth are ignored: 1234567890
  // gives 12:34:56 and the rest is dropped. The day of the week is not worked out and stays 0.
  const TimeCase cases[] = {
      {"20040101 120000", {2004, 1, 0, 1, 12, 0, 0, 0}},
      {"19991231 235958", {1999, 12, 0, 31, 23, 59, 58, 0}},
      {"2004-01-02T03:04:05", {2004, 1, 0, 2, 3, 4, 5, 0}},
      {"2004", {2004, 0, 0, 0, 0, 0, 0, 0}},
      {"20040101 1234567890", {2004, 1, 0, 1, 12, 34, 56, 0}},
      {"", {}},
  };
  for (const TimeCase& c : cases) {
    const os::SystemTime parsed = ParseGeneratedTime(c.text);
    EXPECT_EQ(parsed, c.time) << c.text;
  }
}

TEST(GeneratedTime, FormatsAtTwoSecondResolutionWithinTheDosRange) {
  // DOS times count seconds in steps of two and years from 1980 to 2107. Seconds are rounded down,
  // 37.999 to 36 and 59 to 58, and a time just outside the range on either side gives an empty
  // text.
  const TimeCase cases[] = {
      {"20040101 120036", {2004, 1, 4, 1, 12, 0, 37, 999}},
      {"19800101 000000", {1980, 1, 2, 1, 0, 0, 0, 0}},
      {"21071231 235958", {2107, 12, 6, 31, 23, 59, 59, 0}},
      {"", {1979, 12, 1, 31, 23, 59, 59, 0}},
      {"", {2108, 1, 0, 1, 0, 0, 0, 0}},
  };
  for (const TimeCase& c : cases) EXPECT_EQ(FormatGeneratedTime(c.time), c.text);
}

}  // namespace
}  // namespace sekuvo
