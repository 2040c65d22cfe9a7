// The test receiver on secured texts made by the converter: it must open every good one and
// refuse every damaged one, so that tests built on it catch real faults.
#include "tests/support/TestReceiver.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <functional>
#include <string>

#include "securedoc/Convertr.h"
#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TestHome.h"

namespace sekuvo {
namespace {

using test::OpenSecuredText;
using test::TReceiveError;

const std::string kBoundary = "=_=_=_=_Klovex_CABD65F0-4823-11D4-AFA3-00C04F053C94";
// Markup characters, a tab and UTF-8 characters of two and three bytes, so that a fault in
// escaping or encoding shows when the field is read back.
const std::string kIdRespondent = "R&D <Zeeland> ~\tcaf\xC3\xA9 \xE2\x82\xAC";

class SecuredByTheConverter : public ::testing::Test {
 protected:
  // A preamble, the converter's output for `plain`, and the two zero bytes, as the task writes.
  std::string Secure(const std::string& plain) {
    TMemoryStream input, output;
    test::Fill(input, plain);
    // Puts the opening boundary away from offset 0, so the receiver has to search for it and
    // return what stands before it.
    output.Write("preamble\r\n", 10);
    TSekudocConvertor convertor(input, output, 1, 2, 3);
    convertor.IdRespondent = kIdRespondent;
    convertor.SrcDataSize = static_cast<int32_t>(plain.size());
    EXPECT_TRUE(convertor.Convert());
    // Kept after the conversion so that a test can compare it with the field in the opened
    // document.
    transActId_ = convertor.TransActID;
    // The explicit length is needed: taken as a C string, the literal would be empty.
    output.Write("\0\0", 2);
    return test::ContentOf(output);
  }

  // Turns the outcome into a string, so that success ("no error") and a refusal's message are
  // compared in the same way. Exceptions other than TReceiveError are not what it looks for.
  std::string Error(const std::string& secured, EVP_PKEY* key = nullptr,
                    std::optional<std::string_view> expected = std::nullopt) {
    return test::MessageOf<TReceiveError>([&] { OpenSecuredText(secured, key, expected); })
        .value_or("no error");
  }

  test::TestHome home_;
  std::string transActId_;
};

TEST_F(SecuredByTheConverter, OpensEveryDocumentWithItsFieldsAndPlainBytes) {
  // 0, 7 and 8 bytes end in different final blocks; 4097 crosses the coder's buffer; 40000
  // bytes give both Base64 layers more than 100 lines, so empty lines among them.
  for (const size_t size : {size_t{0}, size_t{7}, size_t{8}, size_t{4097}, size_t{40000}}) {
    const std::string plain = test::PatternBytes(size, static_cast<uint32_t>(size) + 1);
    const test::TReceivedDocument received = OpenSecuredText(Secure(plain), nullptr, plain);
    EXPECT_EQ(received.plain, plain);
    EXPECT_EQ(received.preamble, "preamble\r\n");
    EXPECT_EQ(received.trailer, std::string(2, '\0'));
    EXPECT_EQ(received.Field("TransActID"), transActId_);
    EXPECT_EQ(received.Text("IdRespondent"), kIdRespondent);
    // Eight bytes of initialisation vector, the whole blocks, and one final block that is there
    // even when the size is a multiple of 8. So 7 bytes give 0 + 16 = 16, 8 bytes give 8 + 16 =
    // 24, and 4097 give 4096 + 16 = 4112.
    EXPECT_EQ(received.cipherText.size(), size / 8 * 8 + 16) << size;
  }
}

// The secured text around a document of our own, in the outer layout.
std::string Rewrapped(const std::string& document) {
  // Four characters for every started group of three bytes. EVP_EncodeBlock also writes a closing
  // NUL, which falls on the string's own terminator.
  std::string base64(4 * ((document.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                  reinterpret_cast<const unsigned char*>(document.data()),
                  static_cast<int>(document.size()));
  std::string body;
  size_t at = 0, lines = 0;
  for (; base64.size() - at >= 64; at += 64) {
    body += base64.substr(at, 64) + "\r\n";
    if (++lines % 100 == 0) body += "\r\n";
  }
  body += base64.substr(at) + "\r\n";
  return kBoundary + "\r\n\r\n" + body + "\r\n" + kBoundary + "\r\n";
}

// Changes the first occurrence only. If `from` is absent the test is marked failed, since the
// damage would otherwise silently leave the text whole.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The text after the first `open` up to the next `close`. Both must be present; the search for
// `close` starts behind `open`, so an earlier one does not count.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t start = text.find(open) + open.size();
  return text.substr(start, text.find(close, start) - start);
}

// `make` gets both forms and uses the one it needs: damage inside the document is wrapped anew,
// damage to the outer layout edits the secured text directly.
struct Damage {
  const char* what;
  std::function<std::string(const std::string& secured, const std::string& document)> make;
  const char* error;  // a part of the receiver's message
};

TEST_F(SecuredByTheConverter, RefusesEveryDamagedText) {
  const std::string plain = "De ingevulde vragenlijst";
  const std::string secured = Secure(plain);
  const std::string document = OpenSecuredText(secured).document;
  // The undamaged document must open after rewrapping; otherwise the refusals below could come
  // from Rewrapped and not from the damage.
  ASSERT_EQ(Error(Rewrapped(document), nullptr, plain), "no error");

  const auto inDocument = [](const std::string& from, const std::string& to) {
    return [from, to](const std::string&, const std::string& doc) {
      return Rewrapped(Replaced(doc, from, to));
    };
  };
  const std::string hash = Between(document, "<SrcDataHashVal>", "</SrcDataHashVal>");
  const std::string keyId = Between(document, "<PubKeyId>\r\n", "</PubKeyId>");
  const std::string symKey = Between(document, "<SymKey>\r\n", "\r\n");
  std::string lowerSymKey = symKey;
  for (char& c : lowerSymKey) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string otherSymKey = symKey;
  // Still an uppercase hexadecimal digit, and surely a different one, so the refusal has to come
  // from unwrapping the key and not from the digit check.
  otherSymKey[0] = otherSymKey[0] == '0' ? '1' : '0';

  const Damage damages[] = {
      {"hash", inDocument(hash, std::string(40, '0')), "element SrcDataHashVal is"},
      {"size", inDocument("<SrcDataSize>24<", "<SrcDataSize>25<"), "element SrcDataSize is"},
      {"key identifier", inDocument(keyId, std::string(40, 'A')), "element PubKeyId is"},
      {"algorithm", inDocument("DES-EDE3-CBC-RIV", "DES-EDE3-CBC"), "element SymAlg is"},
      {"wrapped key", inDocument(symKey, otherSymKey), "document key"},
      {"lower-case key digits", inDocument(symKey, lowerSymKey), "not uppercase hexadecimal"},
      {"no hash", inDocument("<SrcDataHashVal>" + hash + "</SrcDataHashVal>\r\n", ""),
       "no element SrcDataHashVal"},
      {"text after an element", inDocument("</SymAlg>", "</SymAlg>x"), "not closed on its line"},
      {"no closing boundary",
       [](const std::string& text, const std::string&) {
         // rfind meets the closing boundary, so the cut takes it and the zero bytes behind it, and
         // leaves the opening one.
         return text.substr(0, text.rfind(kBoundary));
       },
       "closing boundary"},
      {"no opening boundary",
       [](const std::string& text, const std::string&) {
         return Replaced(text, kBoundary + "\r\n\r\n", kBoundary + "\r\n");
       },
       "no opening boundary"},
      {"short outer line",
       [](const std::string& text, const std::string&) {
         return text.substr(0, 100) + text.substr(101);
       },
       "outer Base64"},
  };
  // No expected bytes are passed, so the refusal must come from the receiver's own checks. A text
  // that opens gives "no error", which contains none of the listed parts.
  for (const Damage& damage : damages) {
    EXPECT_NE(Error(damage.make(secured, document)).find(damage.error), std::string::npos)
        << damage.what << ": " << Error(damage.make(secured, document));
  }
}

TEST_F(SecuredByTheConverter, RefusesOtherContentAndAnotherKey) {
  const std::string secured = Secure("0123456789");
  EXPECT_EQ(Error(secured, nullptr, std::string_view("01234X6789")),
            "the questionnaire differs from the expected bytes at offset 5");

  // A fresh key has another identifier than the one in the document. The test owns the key and
  // frees it after the receiver has used it.
  EVP_PKEY* other = EVP_RSA_gen(2048);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(Error(secured, other).find("element PubKeyId is"), std::string::npos);
  EVP_PKEY_free(other);
}

}  // namespace
}  // namespace sekuvo
