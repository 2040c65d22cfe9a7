// The SHA-1 digest stage: hashes (FIPS 180) every byte that passes through it and hands the bytes
// on unchanged to its target. Finishing the stage (Flush(true), or CopyFrom) completes the
// digest, which is then available as 40 uppercase hexadecimal digits.
//
// Given no target, the stage writes to a discarding stream of its own and is a pure digest.
// A given target is borrowed. The stage computes one digest in its life; bytes written after it
// was finished still reach the target but no longer change the digest. The SHA-1 itself is
// libgcrypt's. One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "securedoc/FltrStrm.h"

struct gcry_md_handle;

namespace sekuvo {

class TSHA1DigestOutput final : public TOutputBuffer {
 public:
  static constexpr int32_t kCapacity = 2048;
  using TDigest = std::array<uint8_t, 20>;

  // `target` borrowed; nullptr for a stage that discards the bytes. Raises Exception when
  // the crypto library cannot set up the digest.
  explicit TSHA1DigestOutput(TStream* target = nullptr);
  ~TSHA1DigestOutput() override;

  bool Finished() const { return finished_; }
  // The 20 digest bytes, first byte = most significant byte of the first state word; all zero
  // until the stage is finished.
  const TDigest& Digest() const { return digest_; }
  // 40 uppercase hexadecimal digits, or empty text while the stage is not finished.
  std::string DigestText() const;

 protected:
  int32_t ProcessData(uint8_t* data, int32_t count) override;
  int32_t ProcessTrailer(uint8_t* data, int32_t count) override;

 private:
  struct ContextFree {
    void operator()(gcry_md_handle* context) const noexcept;
  };

  TNullOutputStream ownedSink_;  // the target when none was given
  std::unique_ptr<gcry_md_handle, ContextFree> context_;
  bool finished_ = false;
  TDigest digest_{};
};

}  // namespace sekuvo
