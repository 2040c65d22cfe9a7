/*
 * Builds a ready-to-use public key by copying a program resource into memory, rewinding that copy
 * and parsing it with the inherited XML loader.
 */
#include "pubkey/PubKey.h"

#include "os/Resources.h"
#include "pubkey/Win32Res.h"

namespace sekuvo {

TRSAPublicResourceKey::TRSAPublicResourceKey() {
  TMemoryStream keyText;
  {
    const TWin32CustomResource resource("#" + std::to_string(os::kPublicKeyResourceId),
                                        os::kResourceTypePublicKey);
    resource.SaveToStream(keyText);
  }
  keyText.SetPosition(0);
  LoadFromStream(keyText);
}

}  // namespace sekuvo
