/*
 * Builds secured texts for the tests, either by running the real converter over memory streams or
 * by encoding an altered document again between boundary lines, and loads the demonstration
 * private key.
 */
#include "tests/office/support/OfficeTesting.h"

#include "office/KeyFile.h"
#include "os/Files.h"
#include "securedoc/Ba64Filt.h"
#include "securedoc/Convertr.h"
#include "securedoc/SkvConst.h"
#include "tests/support/MemoryStreams.h"

namespace sekuvo::test {

std::string SecureWithConverter(const std::string& plain, const TSecureFields& fields) {
  TMemoryStream input, output;
  Fill(input, plain);
  // The length is given by hand: 24 characters plus two CR LF pairs make 28, so it must change
  // with the text.
  output.Write("De ingevulde vragenlijst\r\n\r\n", 28);
  TSekudocConvertor converter(input, output, 1, 2, 3);
  converter.IdRespondent = fields.idRespondent;
  converter.SurveyID = fields.surveyId;
  converter.SrcDataDescription = fields.description;
  converter.SrcDataSize = static_cast<int32_t>(plain.size());
  converter.Convert();
  // The explicit length is needed because the bytes are zeros.
  output.Write("\0\0", 2);
  return ContentOf(output);
}

std::string Rewrapped(const std::string& document) {
  TMemoryStream body;
  {
    TBase64EncodedOutput encoder(body);
    encoder.SetLineLength(64);
    encoder.SetBlankLineEvery(100);
    encoder.Write(document.data(), static_cast<int32_t>(document.size()));
    // Must come before `ContentOf(body)`, or the encoder's last characters could be missing.
    encoder.Flush(true);
  }
  const std::string boundary(skv::kBoundaryMarker);
  return "preamble\r\n" + boundary + "\r\n\r\n" + ContentOf(body) + "\r\n" + boundary + "\r\n" +
         std::string(2, '\0');
}

const office::TOfficeKey& DemoOfficeKey() {
  // Read once, on first use, and then shared.
  static const office::TOfficeKey key = [] {
    std::string pem;
    os::ReadWholeFile(std::string(SEKUVO_FIXTURES_DIR) + "/keys/office-demo-private.pem", pem);
    return office::ReadPrivateKeyPem(pem, [] { return TSecureBytes(); });
  }();
  return key;
}

}  // namespace sekuvo::test
