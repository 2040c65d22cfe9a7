// The secure document and the secured text around it.
//
// TSekudocDocCoder is the output stage that writes the secure document: an XML document with
// root KlovexMessage holding descriptive data on the questionnaire and the transaction, the
// document key (three DES keys) wrapped with the office's RSA public key, the questionnaire
// enciphered with Triple-DES CBC and Base64-encoded as it streams by, and the SHA-1 hash of
// the plain questionnaire. Its header step writes everything up to the encrypted data, its data
// step enciphers, hashes and encodes whole multiples of 24 bytes, its trailer the rest and the
// end of the document. It borrows its target, the key and the descriptive data.
//
// The coder's cipher runs on a thread of its own (TChunkPipeline): the thread that converts
// reads, hashes, encodes and writes while the cipher works, so that a run goes about as fast as
// Triple-DES alone. Any failure, of the cipher, of the input's Read or of a write, reaches the
// caller of CopyFrom or Convert as it would without the second thread, and the cipher's thread
// is stopped and joined before the call returns.
//
// TSekudocConvertor secures one questionnaire: it takes the office's public key (a key file,
// else the key built into the program) and runs the coder, whose document goes straight into
// the outer Base64 stage between two boundary lines in the output stream (and, when asked, into
// a copy of the document for tests). It borrows the input and output streams and owns the key
// and the stages of a run.
//
// Both stream in constant memory, whatever the questionnaire's size. Key material (the DES
// keys, the key bundle, the wrapped key and its hexadecimal text) is wiped once used. An object
// is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/Files.h"
#include "pubkey/RSAPerst.h"
#include "rtl/Classes.h"
#include "rtl/Exception.h"
#include "securedoc/Ba64Filt.h"
#include "securedoc/ChunkPipe.h"
#include "securedoc/DesStrm.h"
#include "securedoc/FileStrm.h"
#include "securedoc/FltrStrm.h"
#include "securedoc/SHA1Strm.h"

namespace sekuvo {

class ESekudocConvertor : public Exception {
  using Exception::Exception;
};

// What the document says about the questionnaire and the transaction, and the seed words of
// the three DES keys. Texts are the system's 8-bit text; escaped where the document needs it.
struct TSekudocDocFields {
  std::string Generator;           // the program banner
  std::string SimpleMapiProvider;  // written only when not empty
  std::string IdRespondent;
  std::string Recipient;
  std::string SurveyID;
  std::string TransActID;     // "{...}", 38 characters
  std::string SrcDataFormat;  // empty: the word for an unspecified format
  std::string SrcDataVersion;
  int32_t SrcDataSize = 0;  // the low 32 bits of the file size, as a signed number
  os::FileTime SrcDataCreatedUTC = 0;
  os::FileTime SrcDataChangedUTC = 0;
  std::string SrcDataDescription;  // the full long path of the questionnaire
  uint32_t Seed1 = 0, Seed2 = 0, Seed3 = 0;
};

// A time as the document writes it: "yyyymmdd hhnnss" after the two-second file-date form, so
// the seconds are even; empty when the time cannot be put in that form (before 1980, after
// 2107, or no time at all).
std::string SekudocDateText(os::FileTime time);

class TSekudocDocCoder final : public TOutputBuffer {
 public:
  static constexpr int32_t kCapacity = 4096;

  // Makes the document key from the owner's seed words and wraps it with `key`.
  // ESekudocConvertor "Public Key not loaded" when `key` holds no key; the errors of the key
  // identifier, the RSA encryption and the DES keys as they are raised.
  TSekudocDocCoder(const TSekudocDocFields& owner, TStream& target, TRSAPublicKey& key);
  // The fields are borrowed for the coder's life: a temporary cannot be the owner.
  TSekudocDocCoder(TSekudocDocFields&& owner, TStream& target, TRSAPublicKey& key) = delete;
  // An unfinished coder (only after a failure) writes nothing more; its inner stages are
  // released and their keys wiped.
  ~TSekudocDocCoder() override;

  int32_t BlockSize() const override { return 24; }

  // Writes the text to the target; Exception "TSekudocDocCoder: some output not written" when
  // the target takes fewer bytes.
  void WriteText(std::string_view text);

  const std::string& KeyId() const { return keyId_; }
  // The SHA-1 of the plain questionnaire, once the document is finished.
  const std::string& HashValue() const { return hashValue_; }

 protected:
  int32_t ProcessHeader(uint8_t* data, int32_t count) override;
  int32_t ProcessData(uint8_t* data, int32_t count) override;
  int32_t ProcessTrailer(uint8_t* data, int32_t count) override;

 private:
  void WriteLine(std::string_view text);
  void WriteWrappedKey();
  void MoveCipherTextToEncoder();
  // On the cipher's thread: the chunk's plain bytes become their ciphertext (with the IV in
  // front of the first chunk).
  void EncipherChunk(TSecureBytes& chunk);

  const TSekudocDocFields& owner_;
  TRSAPublicKey& key_;
  std::string keyId_;
  std::unique_ptr<TMemoryStream> wrappedKey_;
  std::unique_ptr<TMemoryStream> cipherText_;
  std::unique_ptr<TDESEde3CbcCryptoOutput> cipher_;
  std::unique_ptr<TBase64EncodedOutput> encoder_;
  std::unique_ptr<TSHA1DigestOutput> digest_;
  std::string hashValue_;
  // Declared last, so that its thread ends before the stages it uses are released.
  std::unique_ptr<TChunkPipeline> pipeline_;
};

// The converter's descriptive fields are public (TSekudocDocFields) and are filled in by the
// caller between construction and Convert.
class TSekudocConvertor : public TObject, public TSekudocDocFields {
 public:
  // Makes the transaction identifier (empty when no GUID can be made) and the generator text.
  TSekudocConvertor(TStream& input, TStream& output, uint32_t seed1, uint32_t seed2,
                    uint32_t seed3);
  ~TSekudocConvertor() override;

  // Replaces the key with the key XML read from `stream`; ESekudocConvertor "Public Key not
  // loadable" when it cannot be read (no key is held then). nullptr just drops the key held,
  // so that Convert takes the built-in one.
  void LoadPublicKey(TStream* stream);

  // Writes the secured text to the output and returns true. ESekudocConvertor "Public Key not
  // found" when the built-in key cannot be made, "Output not written" when the output takes
  // fewer bytes, or the message of whatever else failed. Bytes already written stay.
  bool Convert();

  // Also keeps the document in "Sekuvo.dbg" in the temporary directory.
  bool DebugForTests = false;

  const TRSAPublicKey* Key() const { return key_.get(); }

 private:
  void WriteOut(std::string_view text);
  void WriteSecuredText(TFileStream* debugCopy);
  void DiscardStages();

  TStream& input_;
  TStream& output_;
  std::unique_ptr<TRSAPublicKey> key_;
  std::unique_ptr<TBase64EncodedOutput> encoder_;
  std::unique_ptr<TStream> document_;  // the coder's target: into encoder_ and the debug copy
  std::unique_ptr<TSekudocDocCoder> coder_;
};

}  // namespace sekuvo
