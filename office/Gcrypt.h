// libgcrypt for sekuvo-office: one initialisation per process, its errors as exceptions, and
// owning handles for its S-expressions and big numbers.
//
// InitGcrypt prepares the library the way its manual asks, before any other call (the tool
// calls it first, before the program's own units would set the library up their way): version
// check, the operating system's random generator (getrandom) as the source of every random
// byte, secure memory (1 MiB, locked where the system allows, growing on demand), initialisation
// finished. It is safe to call from any thread and any number of times; the first call does the
// work, unless the process has set the library up already. Handles belong to one thread at a
// time.
#pragma once

#include <gcrypt.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pubkey/SecureBytes.h"
#include "rtl/Exception.h"

namespace sekuvo::office {

class EGcrypt : public Exception {
  using Exception::Exception;
};

void InitGcrypt();

// Raises EGcrypt "<what>: <libgcrypt's text>" when `error` is not 0.
void CheckGcrypt(gcry_error_t error, std::string_view what);

struct TSexpFree {
  void operator()(gcry_sexp_t sexp) const noexcept { gcry_sexp_release(sexp); }
};
using TSexp = std::unique_ptr<gcry_sexp, TSexpFree>;

// Big numbers are released with gcry_mpi_release, which wipes numbers made in secure memory.
struct TMpiFree {
  void operator()(gcry_mpi_t mpi) const noexcept { gcry_mpi_release(mpi); }
};
using TMpi = std::unique_ptr<gcry_mpi, TMpiFree>;

// The unsigned big-endian bytes of `mpi` without leading zero bytes (one zero byte for 0).
TSecureBytes MpiBytes(gcry_mpi_t mpi);
// A number in secure memory from unsigned big-endian bytes.
TMpi MpiFromBytes(std::span<const uint8_t> bytes);
// The element `name` of `sexp` as a number; EGcrypt when it is missing.
TMpi SexpNumber(gcry_sexp_t sexp, const char* name);

}  // namespace sekuvo::office
