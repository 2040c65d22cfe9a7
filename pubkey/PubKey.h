// The built-in public key of the statistics office: the key XML of the program's resource
// PUBKEY number 101, loaded in the constructor. Used like any TRSAPublicKey; one thread at a
// time.
#pragma once

#include "pubkey/RSAPerst.h"

namespace sekuvo {

class TRSAPublicResourceKey : public TRSAPublicKey {
 public:
  // Raises EWin32CustomResource when the resource is missing, or the errors of
  // TRSAPublicKey::LoadFromStream.
  TRSAPublicResourceKey();
};

}  // namespace sekuvo
