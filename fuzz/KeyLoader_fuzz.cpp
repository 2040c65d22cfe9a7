// Loads arbitrary bytes as a public key. A key that loads must have an identifier, must write a
// document that loads as the same key, and, when its numbers are of a usable size, must encrypt a
// document key into one block of the modulus length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pubkey/RSAPerst.h"
#include "rtl/Classes.h"

namespace {

using sekuvo::TMemoryStream;
using sekuvo::TRSAPublicKey;

void Check(bool condition) {
  if (!condition) std::abort();
}

void Load(TRSAPublicKey& key, const std::string& text) {
  TMemoryStream stream;
  stream.Write(text.data(), static_cast<int32_t>(text.size()));
  stream.SetPosition(0);
  key.LoadFromStream(stream);
}

std::string Saved(TRSAPublicKey& key) {
  key.SetGenerated(sekuvo::os::SystemTime{2004, 1, 4, 1, 12, 0, 0, 0});
  TMemoryStream stream;
  key.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRSAPublicKey key;
  std::string id;
  try {
    Load(key, std::string(reinterpret_cast<const char*>(data), size));
    id = key.Sha1Id();
  } catch (const sekuvo::Exception&) {
    return 0;
  }
  Check(id.size() == 40);

  TRSAPublicKey again;
  Load(again, Saved(key));
  Check(*again.Key()->Modulus == *key.Key()->Modulus);
  Check(*again.Key()->PublicExponent == *key.Key()->PublicExponent);
  Check(again.Sha1Id() == id);

  const sekuvo::TBigNum& modulus = *key.Key()->Modulus;
  if (modulus.NumBits() > 4096 || key.Key()->PublicExponent->NumBits() > 64) return 0;
  const uint8_t documentKey[24] = {};
  TMemoryStream output;
  try {
    key.Encrypt(documentKey, sizeof documentKey, output);
  } catch (const sekuvo::Exception&) {
    return 0;
  }
  Check(output.Size() == modulus.NumBytes());
  return 0;
}
