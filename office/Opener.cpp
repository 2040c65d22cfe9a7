#include "office/Opener.h"

#include <gcrypt.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <memory>
#include <vector>

#include "formats/Unicode.h"
#include "office/Gcrypt.h"
#include "office/OfficeFiles.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "securedoc/Hex2Bin.h"
#include "securedoc/SkvConst.h"

namespace sekuvo::office {
namespace {

constexpr size_t kDocumentKeyBytes = 24;
constexpr size_t kBlock = 8;
constexpr size_t kMostNameBytes = 200;
// Bytes read from a secured file at a time.
constexpr size_t kReadBytes = size_t{256} * 1024;

class ERefused : public Exception {
  using Exception::Exception;
};
class EDuplicate : public Exception {
  using Exception::Exception;
};
[[noreturn]] void Refuse(const std::string& what) { throw ERefused(what); }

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
  // The lowest bit of each DES key byte makes its number of one bits odd: 0x01 passes, 0x03 is
  // refused. A wrongly unwrapped key is thus mostly caught before deciphering.
  for (size_t i = 0; i < documentKey.size(); ++i) {
    if (std::popcount(documentKey[i]) % 2 == 0) {
      Refuse("SymKey: byte " + std::to_string(i) + " of the document key has even parity");
    }
  }
  return documentKey;
}

// `name`, or name-2.ext, name-3.ext ... when it is taken.
std::string Variant(const std::string& name, int number) {
  if (number == 1) return name;
  const std::filesystem::path path(name);
  // Only the last extension is split off: "a.tar.gz" with number 2 becomes "a.tar-2.gz".
  return path.stem().string() + "-" + std::to_string(number) + path.extension().string();
}

// Triple-DES CBC over the ciphertext as it comes, the IV first, into the questionnaire's file
// and SHA-1 at once. The last block is held back until the end: the final-block rule (its last
// plain byte r, 0 to 7, says how many of its bytes are data) needs it.
class TDecipherer {
 public:
  // `declaredSize` is the envelope's size of the questionnaire: a small one gets a buffer of
  // its size rather than a whole chunk, which would be cleared and wiped for a few bytes. A
  // wrong size costs only some speed: the buffer holds at least 4 KiB.
  TDecipherer(const TSecureBytes& documentKey, int64_t declaredSize, TUnnamedFile& file)
      : chunk_(ChunkFor(declaredSize)), file_(file) {
    gcry_cipher_hd_t handle = nullptr;
    CheckGcrypt(
        gcry_cipher_open(&handle, GCRY_CIPHER_3DES, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE),
        "Triple-DES");
    cipher_.reset(handle);
    const gcry_error_t keyed = gcry_cipher_setkey(handle, documentKey.data(), documentKey.size());
    if (gpg_err_code(keyed) == GPG_ERR_WEAK_KEY) {
      Refuse("SymKey: the document key is a weak DES key");
    }
    CheckGcrypt(keyed, "Triple-DES key");
    gcry_md_hd_t digest = nullptr;
    CheckGcrypt(gcry_md_open(&digest, GCRY_MD_SHA1, 0), "SHA-1");
    digest_.reset(digest);
    buffer_.resize(chunk_ + kBlock);
  }

  void Take(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t now = std::min(size, buffer_.size() - held_);
      std::copy_n(data, now, buffer_.data() + held_);
      held_ += now;
      data += now;
      size -= now;
      if (!ivSet_ && held_ >= kBlock) {
        CheckGcrypt(gcry_cipher_setiv(cipher_.get(), buffer_.data(), kBlock), "Triple-DES IV");
        ivSet_ = true;
        Keep(kBlock);
      }
      // Full: all but the last block goes out.
      if (held_ == buffer_.size()) Out(chunk_, false);
    }
  }

  // Deciphers what is held (whole blocks: the reader checked the ciphertext's length) and
  // returns the questionnaire's size; the SHA-1 in hexadecimal goes to `hash`.
  uint64_t Finish(std::string& hash) {
    Out(held_, true);
    uint8_t* digest = gcry_md_read(digest_.get(), GCRY_MD_SHA1);
    BinToHex(digest, 20, false, hash);
    return written_;
  }

 private:
  static constexpr size_t kChunk = size_t{256} * 1024, kSmallestChunk = size_t{4} * 1024;

  // Whole blocks for the IV and all the ciphertext of `declaredSize` bytes, within the bounds.
  static size_t ChunkFor(int64_t declaredSize) {
    const auto blocks = static_cast<uint64_t>(std::max<int64_t>(declaredSize, 0)) / kBlock + 2;
    return static_cast<size_t>(std::clamp<uint64_t>(blocks * kBlock, kSmallestChunk, kChunk));
  }

  // Deciphers the first `bytes` held (whole blocks) and hands them on.
  void Out(size_t bytes, bool last) {
    CheckGcrypt(gcry_cipher_decrypt(cipher_.get(), buffer_.data(), bytes, nullptr, 0),
                "Triple-DES deciphering");
    size_t data = bytes;
    if (last) {
      const uint8_t dataInLast = buffer_[bytes - 1];
      if (dataInLast >= kBlock) {
        Refuse("SrcData: the final block's count is " + std::to_string(dataInLast) +
               ", not 0 to 7: the ciphertext is damaged or the key is wrong");
      }
      data = bytes - kBlock + dataInLast;
    }
    gcry_md_write(digest_.get(), buffer_.data(), data);
    file_.Write({buffer_.data(), data});
    written_ += data;
    Keep(bytes);
  }

  // Drops the first `bytes` held, moving the rest to the front.
  void Keep(size_t bytes) {
    std::copy(buffer_.data() + bytes, buffer_.data() + held_, buffer_.data());
    held_ -= bytes;
  }

  struct TCipherClose {
    void operator()(gcry_cipher_hd_t handle) const noexcept { gcry_cipher_close(handle); }
  };
  struct TDigestClose {
    void operator()(gcry_md_hd_t handle) const noexcept { gcry_md_close(handle); }
  };

  const size_t chunk_;  // deciphered at once, all but the last block held
  TUnnamedFile& file_;
  std::unique_ptr<gcry_cipher_handle, TCipherClose> cipher_;
  std::unique_ptr<gcry_md_handle, TDigestClose> digest_;
  TSecureBytes buffer_;
  size_t held_ = 0;
  bool ivSet_ = false;
  uint64_t written_ = 0;
};

// What a reader finds, checked and deciphered on the way; the questionnaire is named only when
// the whole file has held.
class TOpening final : public TSecuredMessageHandler {
 public:
  TOpening(const TOfficeKey& key, const std::string& keyId, const std::string& outDir,
           TLedger* ledger, TOpenResult& result)
      : key_(key), keyId_(keyId), outDir_(outDir), ledger_(ledger), result_(result) {}
  ~TOpening() override {
    if (claimed_ && !result_.opened) ledger_->Release(result_.messageNumber);
  }
  TOpening(const TOpening&) = delete;
  TOpening& operator=(const TOpening&) = delete;

  void Envelope(const TSecuredMessage& message) override {
    Describe(message);
    if (message.keyId != keyId_) {
      Refuse("PubKeyId " + message.keyId + " is not the identifier of this key (" + keyId_ +
             "): the file was secured for another key");
    }
    if (ledger_ != nullptr) {
      if (!ledger_->Claim(result_.messageNumber)) {
        throw EDuplicate("message " + result_.messageNumber + " was opened before");
      }
      claimed_ = true;
    }
    file_ = std::make_unique<TUnnamedFile>(outDir_);
    decipherer_ = std::make_unique<TDecipherer>(DocumentKey(key_, message), message.size, *file_);
  }

  void CipherText(const uint8_t* data, size_t size) override { decipherer_->Take(data, size); }

  void End(const TSecuredMessage& message) override {
    std::string hash;
    const uint64_t size = decipherer_->Finish(hash);
    result_.plainSize = static_cast<int64_t>(size);
    if (static_cast<int32_t>(static_cast<uint32_t>(size)) != message.size) {
      Refuse("SrcDataSize: the questionnaire is " + std::to_string(size) +
             " bytes, the envelope says " + message.Raw(skv::kSrcDataSize));
    }
    if (hash != message.hash) {
      Refuse("SrcDataHashVal: the SHA-1 of the deciphered questionnaire does not match");
    }
    const std::string fallback =
        (result_.messageNumber.empty() ? std::string("questionnaire") : result_.messageNumber) +
        ".dat";
    name_ = SafeFileName(message.Text(skv::kSrcDataDescription),
                         SafeFileName(fallback, "questionnaire.dat"));
  }

  TUnnamedFile& File() const { return *file_; }
  const std::string& Name() const { return name_; }

 private:
  void Describe(const TSecuredMessage& message) {
    const std::string id = message.Raw(skv::kTransActID);
    result_.messageNumber = id.size() > 2 ? id.substr(1, id.size() - 2) : id;
    result_.respondent = message.Text(skv::kIdRespondent);
    result_.survey = message.Text(skv::kSurveyID);
    result_.plainSize = message.size;
  }

  const TOfficeKey& key_;
  const std::string& keyId_;
  const std::string& outDir_;
  TLedger* ledger_;
  TOpenResult& result_;
  bool claimed_ = false;
  std::unique_ptr<TUnnamedFile> file_;
  std::unique_ptr<TDecipherer> decipherer_;
  std::string name_;
};

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte to go. If it is a continuation byte, the cut would split a
  // character, so it moves back to the lead byte: a two-byte character at 199 and 200 is dropped
  // whole and 199 bytes stay.
  size_t end = bytes;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Unicode's control characters beyond ASCII (C1) and its format characters (general category
// Cf): the bidirectional overrides, isolates and marks, joiners, invisible operators, tags. A
// name shown with them can read as another ("\u202Egnp.exe" shows as "exe.png").
bool IsInvisible(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x80, 0x9F},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
      {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},
      {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},
      {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F}};
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Valid UTF-8 without the invisible characters.
std::string WithoutInvisibles(std::string_view text) {
  const std::u16string units = os::Utf8ToUtf16(text).value_or(std::u16string());
  std::u16string kept;
  for (size_t i = 0; i < units.size(); ++i) {
    const bool pair = i + 1 < units.size() && units[i] >= 0xD800 && units[i] < 0xDC00 &&
                      units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
    const char32_t c =
        pair ? 0x10000 + ((char32_t{units[i]} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00)
             : char32_t{units[i]};
    if (!IsInvisible(c)) kept.append(units, i, pair ? 2 : 1);
    if (pair) ++i;
  }
  return os::Utf16ToUtf8(kept);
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
  if (!os::IsValidUtf8(name)) return fallback;
  name = WithoutInvisibles(name);
  const size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  name = CutUtf8(std::move(name), kMostNameBytes);
  if (name.empty()) return fallback;
  return name;
}

TOpener::TOpener(const TOfficeKey& key, std::string outDir, TLedger* ledger)
    : key_(key), keyId_(KeyId(key)), outDir_(std::move(outDir)), ledger_(ledger) {}

std::string ReadInPieces(const std::string& path, const TTake& take) {
  const os::FileHandle file = os::FileOpen(path, os::FileAccess::kRead, os::FileShare::kDenyNone);
  if (file == os::kInvalidFileHandle) {
    return "cannot read the file: " + os::SystemErrorText(os::GetLastError());
  }
  std::string reason;
  std::vector<char> buffer(kReadBytes);
  try {
    for (;;) {
      const int64_t got = os::FileRead(file, buffer.data(), static_cast<int64_t>(buffer.size()));
      if (got < 0) reason = "cannot read the file: " + os::SystemErrorText(os::GetLastError());
      if (got <= 0) break;
      take({buffer.data(), static_cast<size_t>(got)});
    }
  } catch (...) {
    os::FileClose(file);
    throw;
  }
  os::FileClose(file);
  return reason;
}

TOpenResult TOpener::Open(const std::string& path) const {
  return OpenStream([&](const TTake& take) { return ReadInPieces(path, take); });
}

TOpenResult TOpener::OpenText(std::string_view text) const {
  return OpenStream([&](const TTake& take) {
    take(text);
    return std::string();
  });
}

TOpenResult TOpener::OpenStream(const TFeed& feed) const {
  TOpenResult result;
  TOpening opening(key_, keyId_, outDir_, ledger_, result);
  TSecuredMessageReader reader(opening);
  try {
    const std::string reason = feed([&](std::string_view piece) {
      result.securedSize += piece.size();
      reader.Feed(piece);
    });
    if (!reason.empty()) Refuse(reason);
    reader.Finish();
    result.written = LinkUnderFreeName(opening.File(), opening.Name());
    result.opened = true;
  } catch (const EDuplicate& error) {
    result.duplicate = true;
    result.problem = error.Message();
  } catch (const Exception& error) {
    result.problem = error.Message();
  } catch (const std::exception& error) {
    result.problem = error.what();
  }
  result.framed = reader.Framed();
  return result;
}

std::string TOpener::LinkUnderFreeName(TUnnamedFile& file, const std::string& name) const {
  int number = 1;
  {
    const std::lock_guard lock(namesMutex_);
    if (const auto known = nextNumber_.find(name); known != nextNumber_.end()) {
      number = known->second;
    }
  }
  for (;; ++number) {
    std::string path = (std::filesystem::path(outDir_) / Variant(name, number)).string();
    if (file.LinkAs(path)) {
      const std::lock_guard lock(namesMutex_);
      int& next = nextNumber_[name];
      next = std::max(next, number + 1);
      return path;
    }
  }
}

}  // namespace sekuvo::office
