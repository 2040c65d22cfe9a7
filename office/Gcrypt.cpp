#include "office/Gcrypt.h"

#include <algorithm>
#include <mutex>

namespace sekuvo::office {
namespace {

// Locked memory for the key and the RSA operations of many threads at once; a pool that grows
// beyond it is not locked. The library's own warning about that is not printed: its output
// would only disturb the callers' scripts.
constexpr int kSecureMemoryBytes = 1024 * 1024;

void Initialise() {
  // Where the process set the library up already (a test that used the program's units first),
  // its choices stay, as the program's own set-up keeps them.
  if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0) return;
  // The preferred generator has to be chosen before the version check initialises the library.
  gcry_control(GCRYCTL_SET_PREFERRED_RNG_TYPE, GCRY_RNG_TYPE_SYSTEM);
  if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
    throw EGcrypt("libgcrypt is older than " GCRYPT_VERSION);
  }
  gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
  gcry_control(GCRYCTL_INIT_SECMEM, kSecureMemoryBytes, 0);
  gcry_control(GCRYCTL_AUTO_EXPAND_SECMEM, kSecureMemoryBytes, 0);
  gcry_control(GCRYCTL_DISABLE_SECMEM_WARN);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
}

}  // namespace

void InitGcrypt() {
  static std::once_flag once;
  std::call_once(once, Initialise);
}

void CheckGcrypt(gcry_error_t error, std::string_view what) {
  if (error != 0) throw EGcrypt(std::string(what) + ": " + gcry_strerror(error));
}

TSecureBytes MpiBytes(gcry_mpi_t mpi) {
  unsigned char* buffer = nullptr;
  size_t length = 0;
  CheckGcrypt(gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, mpi), "number to bytes");
  TSecureBytes bytes(buffer, length);
  gcry_free(buffer);  // a buffer of a secure number is secure memory, wiped when freed
  if (bytes.empty()) bytes.resize(1);
  return bytes;
}

TMpi MpiFromBytes(std::span<const uint8_t> bytes) {
  // A number scanned from secure memory is made in secure memory.
  void* secure = gcry_malloc_secure(bytes.empty() ? 1 : bytes.size());
  if (secure == nullptr) throw EGcrypt("no secure memory left");
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(secure));
  gcry_mpi_t mpi = nullptr;
  const gcry_error_t error = gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, secure, bytes.size(), nullptr);
  gcry_free(secure);
  CheckGcrypt(error, "bytes to number");
  return TMpi(mpi);
}

TMpi SexpNumber(gcry_sexp_t sexp, const char* name) {
  TSexp token(gcry_sexp_find_token(sexp, name, 0));
  if (!token) throw EGcrypt(std::string("the key has no ") + name);
  TMpi number(gcry_sexp_nth_mpi(token.get(), 1, GCRYMPI_FMT_USG));
  if (!number) throw EGcrypt(std::string("the key's ") + name + " is not a number");
  return number;
}

}  // namespace sekuvo::office
