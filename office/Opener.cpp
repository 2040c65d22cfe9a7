#include "office/Opener.h"

#include <gcrypt.h>

#include <bit>
#include <filesystem>
#include <memory>

#include "formats/Unicode.h"
#include "office/Gcrypt.h"
#include "office/OfficeSys.h"
#include "os/Files.h"
#include "securedoc/Hex2Bin.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr size_t kDocumentKeyBytes = 24;
constexpr size_t kBlock = 8;
constexpr size_t kMostNameBytes = 200;
// Numbered variants tried when the name is taken: name-2.ext to name-999.ext.
constexpr int kMostVariants = 999;
// Read and written by the user who opens only: the questionnaire is confidential.
constexpr unsigned kQuestionnaireMode = 0600;

class ERefused : public Exception {
  using Exception::Exception;
};
[[noreturn]] void Refuse(const std::string& what) { throw ERefused(what); }

struct TCipherClose {
  void operator()(gcry_cipher_hd_t handle) const noexcept { gcry_cipher_close(handle); }
};

TSecureBytes DocumentKey(const TOfficeKey& key, const TSecuredMessage& message) {
  TSecureBytes documentKey;
  try {
    documentKey = key.Decrypt(message.wrappedKey);
  } catch (const EOfficeKey& error) {
    Refuse("SymKey: " + error.Message());
  }
  if (documentKey.size() != kDocumentKeyBytes) {
    Refuse("SymKey: the document key is " + std::to_string(documentKey.size()) + " bytes, not 24");
  }
  for (size_t i = 0; i < documentKey.size(); ++i) {
    if (std::popcount(documentKey[i]) % 2 == 0) {
      Refuse("SymKey: byte " + std::to_string(i) + " of the document key has even parity");
    }
  }
  return documentKey;
}

// Triple-DES CBC after the IV, then the final-block rule: the last plain byte r (0 to 7) says
// how many bytes of the final block are data.
TSecureBytes Decipher(const TSecureBytes& documentKey, const std::vector<uint8_t>& cipherText) {
  gcry_cipher_hd_t handle = nullptr;
  CheckGcrypt(gcry_cipher_open(&handle, GCRY_CIPHER_3DES, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE),
              "Triple-DES");
  const std::unique_ptr<gcry_cipher_handle, TCipherClose> cipher(handle);
  const gcry_error_t keyed = gcry_cipher_setkey(handle, documentKey.data(), documentKey.size());
  if (gpg_err_code(keyed) == GPG_ERR_WEAK_KEY) Refuse("SymKey: the document key is a weak DES key");
  CheckGcrypt(keyed, "Triple-DES key");
  CheckGcrypt(gcry_cipher_setiv(handle, cipherText.data(), kBlock), "Triple-DES IV");
  TSecureBytes plain(cipherText.data() + kBlock, cipherText.size() - kBlock);
  CheckGcrypt(gcry_cipher_decrypt(handle, plain.data(), plain.size(), nullptr, 0),
              "Triple-DES deciphering");
  const uint8_t dataInLast = plain[plain.size() - 1];
  if (dataInLast >= kBlock) {
    Refuse("SrcData: the final block's count is " + std::to_string(dataInLast) +
           ", not 0 to 7: the ciphertext is damaged or the key is wrong");
  }
  plain.resize(plain.size() - kBlock + dataInLast);
  return plain;
}

std::string Sha1Hex(const TSecureBytes& data) {
  uint8_t digest[20];
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest, data.data(), data.size());
  std::string hex;
  BinToHex(digest, sizeof digest, false, hex);
  return hex;
}

// `name`, or name-2.ext, name-3.ext ... when it is taken.
std::string Variant(const std::string& name, int number) {
  if (number == 1) return name;
  const std::filesystem::path path(name);
  return path.stem().string() + "-" + std::to_string(number) + path.extension().string();
}

std::string WriteQuestionnaire(const std::string& outDir, const std::string& name,
                               const TSecureBytes& plain) {
  for (int number = 1; number <= kMostVariants; ++number) {
    std::string path = (std::filesystem::path(outDir) / Variant(name, number)).string();
    if (CreateFileWhole(path, plain.span(), kQuestionnaireMode)) return path;
  }
  Refuse("the names " + name + " to " + Variant(name, kMostVariants) + " are all taken in " +
         outDir);
}

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string SafeFileName(std::string_view description, const std::string& fallback) {
  const size_t slash = description.find_last_of("/\\");
  if (slash != std::string_view::npos) description.remove_prefix(slash + 1);
  std::string name;
  for (const char c : description) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte != 0x7F && c != ':') name += c;
  }
  const size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  name = CutUtf8(std::move(name), kMostNameBytes);
  if (name.empty() || !os::IsValidUtf8(name)) return fallback;
  return name;
}

TOpener::TOpener(const TOfficeKey& key, std::string outDir)
    : key_(key), keyId_(KeyId(key)), outDir_(std::move(outDir)) {}

TOpenResult TOpener::Open(const std::string& path) const {
  std::string text;
  if (!os::ReadWholeFile(path, text)) {
    TOpenResult result;
    result.problem = "cannot read the file";
    return result;
  }
  return OpenText(text);
}

TOpenResult TOpener::OpenText(std::string_view text) const {
  TOpenResult result;
  result.securedSize = text.size();
  try {
    const TSecuredMessage message = ReadSecuredMessage(text);
    const std::string id = message.Raw(skv::kTransActID);
    result.messageNumber = id.size() > 2 ? id.substr(1, id.size() - 2) : id;
    result.respondent = message.Text(skv::kIdRespondent);
    result.survey = message.Text(skv::kSurveyID);
    result.plainSize = message.size;
    if (message.keyId != keyId_) {
      Refuse("PubKeyId " + message.keyId + " is not the identifier of this key (" + keyId_ +
             "): the file was secured for another key");
    }
    const TSecureBytes plain = Decipher(DocumentKey(key_, message), message.cipherText);
    if (static_cast<int32_t>(static_cast<uint32_t>(plain.size())) != message.size) {
      Refuse("SrcDataSize: the questionnaire is " + std::to_string(plain.size()) +
             " bytes, the envelope says " + std::to_string(message.size));
    }
    result.plainSize = static_cast<int64_t>(plain.size());
    if (Sha1Hex(plain) != message.hash) {
      Refuse("SrcDataHashVal: the SHA-1 of the deciphered questionnaire does not match");
    }
    const std::string fallback =
        (result.messageNumber.empty() ? std::string("questionnaire") : result.messageNumber) +
        ".dat";
    const std::string name = SafeFileName(message.Text(skv::kSrcDataDescription),
                                          SafeFileName(fallback, "questionnaire.dat"));
    result.written = WriteQuestionnaire(outDir_, name, plain);
    result.opened = true;
  } catch (const Exception& error) {
    result.problem = error.Message();
  } catch (const std::exception& error) {
    result.problem = error.what();
  }
  return result;
}

}  // namespace sekuvo::office
