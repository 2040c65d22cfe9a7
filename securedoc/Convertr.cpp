#include "securedoc/Convertr.h"

#include "os/System.h"
#include "platform/ProgramBanner.h"
#include "platform/SKVUtil.h"
#include "platform/WinGUID.h"
#include "pubkey/PubKey.h"
#include "pubkey/SecureBytes.h"
#include "pubkey/XMLSimpl.h"
#include "rtl/SysUtils.h"
#include "securedoc/Hex2Bin.h"
#include "securedoc/SkvConst.h"

namespace sekuvo {

namespace {

constexpr std::string_view kDebugCopyName = "Sekuvo.dbg";
// What the cipher's thread takes at a time, and how far the converting thread may run ahead:
// enough to keep the cipher busy, small against the memory of a run.
constexpr size_t kCipherChunkSize = 65536;
constexpr size_t kCipherChunksOnTheWay = 4;

std::string NewTransActID() {
  try {
    return GuidToText(NewGuid());
  } catch (const Exception&) {
    return std::string();  // the run goes on with an empty message number
  }
}

// The coder's target in a conversion: a stream that only takes bytes, handing the document to
// the outer Base64 stage and to the debug copy when there is one. Seek does not move; it tells
// how many bytes were taken.
class TDocumentStream final : public TStream {
 public:
  TDocumentStream(TBase64EncodedOutput& encoder, TFileStream* copy)
      : encoder_(encoder), copy_(copy) {}

  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* buffer, int32_t count) override {
    if (copy_ != nullptr) copy_->WriteBuffer(buffer, count);
    const int32_t taken = encoder_.Write(buffer, count);
    written_ += taken;
    return taken;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return written_; }

 private:
  TBase64EncodedOutput& encoder_;
  TFileStream* copy_;
  int64_t written_ = 0;
};

}  // namespace

std::string SekudocDateText(os::FileTime time) {
  os::SystemTime broken;
  if (!os::FileTimeToSystemTime(time, broken)) return std::string();
  return FormatGeneratedTime(broken);
}

// ---- TSekudocDocCoder ---------------------------------------------------------------------

TSekudocDocCoder::TSekudocDocCoder(const TSekudocDocFields& owner, TStream& target,
                                   TRSAPublicKey& key)
    : TOutputBuffer(kCapacity, target), owner_(owner), key_(key) {
  if (key_.Key() == nullptr) throw ESekudocConvertor("Public Key not loaded");
  keyId_ = key_.Sha1Id();

  cipherText_ = std::make_unique<TMemoryStream>();
  cipher_ = std::make_unique<TDESEde3CbcCryptoOutput>(true, *cipherText_);
  TDESTrippleKey& keys = cipher_->Keys();
  TSecureBytes generated(TDESKey::kSize);
  const std::span<uint8_t, 8> block(generated.data(), TDESKey::kSize);
  for (auto [desKey, seed] :
       {std::pair{&keys.Key1(), owner_.Seed1}, std::pair{&keys.Key2(), owner_.Seed2},
        std::pair{&keys.Key3(), owner_.Seed3}}) {
    GenerateDESKey(seed, block);
    desKey->SetKey(block);
  }
  cipher_->SetEncrypt(true);

  TSecureBytes bundle(3 * TDESKey::kSize);
  TPointerStream bundleStream(bundle.data(), static_cast<int64_t>(bundle.size()));
  keys.WriteTo(bundleStream);
  wrappedKey_ = std::make_unique<TMemoryStream>();
  key_.Encrypt(bundle.data(), static_cast<int32_t>(bundle.size()), *wrappedKey_);

  digest_ = std::make_unique<TSHA1DigestOutput>();
  pipeline_ =
      std::make_unique<TChunkPipeline>([this](TSecureBytes& chunk) { EncipherChunk(chunk); },
                                       [this](const uint8_t* data, size_t size) {
                                         encoder_->Write(data, static_cast<int32_t>(size));
                                       },
                                       kCipherChunkSize, kCipherChunksOnTheWay);
}

TSekudocDocCoder::~TSekudocDocCoder() {
  // The cipher's thread ends first: it may be using the cipher. Nothing more may reach the
  // target of an unfinished document; the stages' destructors still wipe their keys.
  pipeline_.reset();
  if (cipher_) cipher_->Abandon();
  if (encoder_) encoder_->Abandon();
  if (digest_) digest_->Abandon();
  if (wrappedKey_) wrappedKey_->Wipe();
}

void TSekudocDocCoder::WriteText(std::string_view text) {
  const auto count = static_cast<int32_t>(text.size());
  if (Target().Write(text.data(), count) < count) {
    throw Exception("TSekudocDocCoder: some output not written");
  }
}

void TSekudocDocCoder::WriteLine(std::string_view text) {
  std::string line(text);
  line += skv::kLineBreak;
  WriteText(line);
}

// The RSA result, least significant byte first, in lines of 64 hexadecimal digits, each line
// and both tags on a line of their own.
void TSekudocDocCoder::WriteWrappedKey() {
  std::string hex;
  BinToHexLines(wrappedKey_->Memory(), static_cast<int32_t>(wrappedKey_->Size()), true,
                skv::kWrappedKeyDigitsPerLine, hex);
  wrappedKey_->Wipe();
  wrappedKey_.reset();
  try {
    WriteLine(XMLStartTag(skv::kSymKey));
    WriteText(hex);
    WriteLine(XMLEndTag(skv::kSymKey));
  } catch (...) {
    SecureZero(hex.data(), hex.size());
    throw;
  }
  SecureZero(hex.data(), hex.size());
}

int32_t TSekudocDocCoder::ProcessHeader(uint8_t*, int32_t) {
  using namespace skv;
  const os::FileTime now = os::GetSystemTimeAsFileTime();
  os::FileTime localNow = 0;
  if (!os::FileTimeToLocalFileTime(now, localNow)) localNow = 0;

  WriteLine(kXmlDeclaration);
  WriteLine(XMLStartTag(kKlovexMessage));
  WriteLine(XMLElement(kGenerator, owner_.Generator));
  if (!owner_.SimpleMapiProvider.empty()) {
    WriteLine(XMLEscapedElement(kSimpleMapiProvider, owner_.SimpleMapiProvider));
  }
  WriteLine(XMLEscapedElement(kIdRespondent, owner_.IdRespondent));
  WriteLine(XMLEscapedElement(kRecipient, owner_.Recipient));
  WriteLine(XMLEscapedElement(kSurveyID, owner_.SurveyID));
  WriteLine(XMLElement(kTransActID, owner_.TransActID));
  WriteLine(XMLElement(kTransActCreatedUTC, SekudocDateText(now)));
  WriteLine(XMLElement(kTransActCreatedLocal, SekudocDateText(localNow)));
  WriteLine(XMLEscapedElement(kSrcDataFormat, owner_.SrcDataFormat.empty()
                                                  ? kSourceFormats[0]
                                                  : std::string_view(owner_.SrcDataFormat)));
  WriteLine(XMLEscapedElement(kSrcDataVersion, owner_.SrcDataVersion));
  WriteLine(XMLElement(kSrcDataSize, IntToStr(owner_.SrcDataSize)));
  WriteLine(XMLElement(kSrcDataCreatedUTC, SekudocDateText(owner_.SrcDataCreatedUTC)));
  WriteLine(XMLElement(kSrcDataChangedUTC, SekudocDateText(owner_.SrcDataChangedUTC)));
  WriteLine(XMLEscapedElement(kSrcDataDescription, owner_.SrcDataDescription));
  WriteLine(XMLElement(kPubAlg, kPubAlgName));
  WriteLine(XMLElement(kPubKeyIdAlg, kHashAlgName));
  WriteLine(XMLElement(kPubKeyId, std::string(kLineBreak) + keyId_));
  WriteLine(XMLElement(kSymAlg, kSymAlgName));
  WriteWrappedKey();
  WriteLine(XMLElement(kSrcDataHashAlg, kHashAlgName));
  WriteLine(XMLStartTag(kSrcData));

  encoder_ = std::make_unique<TBase64EncodedOutput>(Target());
  encoder_->SetBlankLineEvery(skv::kBlankLineEvery);
  return 0;
}

void TSekudocDocCoder::MoveCipherTextToEncoder() {
  const auto length = static_cast<int32_t>(cipherText_->Position());
  encoder_->Write(cipherText_->Memory(), length);
  cipherText_->SetPosition(0);
}

// The first chunk goes through the stage, which puts the IV before its ciphertext; the later
// ones, whole blocks all, are enciphered where they are.
void TSekudocDocCoder::EncipherChunk(TSecureBytes& chunk) {
  if (cipher_->HeaderDone()) {
    cipher_->CipherInPlace(chunk.data(), static_cast<int32_t>(chunk.size()));
    return;
  }
  cipher_->Write(chunk.data(), static_cast<int32_t>(chunk.size()));
  cipher_->Flush(false);
  chunk.assign(cipherText_->Memory(), static_cast<size_t>(cipherText_->Position()));
  cipherText_->SetPosition(0);
}

// The whole multiples of 24 bytes are hashed here and enciphered on the cipher's thread; their
// ciphertext comes back to the encoder as the cipher finishes it.
int32_t TSekudocDocCoder::ProcessData(uint8_t* data, int32_t count) {
  const int32_t length = count - count % 24;
  digest_->Write(data, length);
  pipeline_->Write(data, static_cast<size_t>(length));
  return length;
}

int32_t TSekudocDocCoder::ProcessTrailer(uint8_t* data, int32_t count) {
  // Everything before the last bytes is enciphered and encoded; the cipher is this thread's
  // again for the final block.
  pipeline_->Drain();
  pipeline_.reset();
  const int32_t taken = cipher_->Write(data, count);
  cipher_->Flush(true);
  cipher_.reset();

  digest_->Write(data, taken);
  digest_->Flush(true);
  hashValue_ = digest_->DigestText();
  digest_.reset();

  MoveCipherTextToEncoder();
  cipherText_.reset();
  encoder_->Flush(true);
  encoder_.reset();

  WriteLine(XMLEndTag(skv::kSrcData));
  if (!hashValue_.empty()) WriteLine(XMLElement(skv::kSrcDataHashVal, hashValue_));
  WriteLine(XMLEndTag(skv::kKlovexMessage));
  return taken;
}

// ---- TSekudocConvertor --------------------------------------------------------------------

TSekudocConvertor::TSekudocConvertor(TStream& input, TStream& output, uint32_t seed1,
                                     uint32_t seed2, uint32_t seed3)
    : input_(input), output_(output) {
  Seed1 = seed1;
  Seed2 = seed2;
  Seed3 = seed3;
  TransActID = NewTransActID();
  Generator = GetProgramBanner();
}

TSekudocConvertor::~TSekudocConvertor() { DiscardStages(); }

void TSekudocConvertor::DiscardStages() {
  coder_.reset();
  document_.reset();
  if (encoder_) encoder_->Abandon();
  encoder_.reset();
}

void TSekudocConvertor::LoadPublicKey(TStream* stream) {
  key_.reset();
  if (stream == nullptr) return;
  auto key = std::make_unique<TRSAPublicKey>();
  try {
    key->LoadFromStream(*stream);
  } catch (const std::exception& error) {
    throw ESekudocConvertor(std::string("Public Key not loadable: ") + error.what());
  }
  key_ = std::move(key);
}

void TSekudocConvertor::WriteOut(std::string_view text) {
  const auto count = static_cast<int32_t>(text.size());
  if (output_.Write(text.data(), count) < count) throw ESekudocConvertor("Output not written");
}

bool TSekudocConvertor::Convert() {
  DiscardStages();
  if (!key_) {
    try {
      key_ = std::make_unique<TRSAPublicResourceKey>();
    } catch (const std::exception&) {
      throw ESekudocConvertor("Public Key not found");
    }
  }
  std::unique_ptr<TFileStream> debugCopy;
  try {
    if (DebugForTests) {
      const std::string dir = GetTempDirectory();
      if (dir.empty()) throw EFCreateError(Format("Cannot create file %s", {kDebugCopyName}));
      debugCopy = std::make_unique<TFileStream>(dir + std::string(kDebugCopyName), fmCreate);
    }
    WriteSecuredText(debugCopy.get());
  } catch (const Exception& e) {
    DiscardStages();
    throw ESekudocConvertor(e.Message(), e.UserText());
  } catch (...) {
    DiscardStages();
    throw;
  }
  return true;
}

void TSekudocConvertor::WriteSecuredText(TFileStream* debugCopy) {
  WriteOut(skv::kBoundaryMarker);
  WriteOut(skv::kLineBreak);
  WriteOut(skv::kLineBreak);

  encoder_ = std::make_unique<TBase64EncodedOutput>(output_);
  encoder_->SetLineLength(skv::kOuterLineLength);
  encoder_->SetBlankLineEvery(skv::kBlankLineEvery);
  document_ = std::make_unique<TDocumentStream>(*encoder_, debugCopy);
  coder_ = std::make_unique<TSekudocDocCoder>(*this, *document_, *key_);
  coder_->CopyFrom(input_, -1);
  coder_.reset();
  document_.reset();
  // The closing line, finished as the stage's CopyFrom finishes it (and failing alike).
  TNullOutputStream nothing;
  encoder_->CopyFrom(nothing, 0);
  encoder_.reset();

  WriteOut(skv::kLineBreak);
  WriteOut(skv::kBoundaryMarker);
  WriteOut(skv::kLineBreak);
}

}  // namespace sekuvo
