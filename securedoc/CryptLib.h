// The program's crypto library, libgcrypt: set up once for the whole process.
//
// libgcrypt must be initialised by the application before its first use, and only once:
// UseCryptoLibrary does that the first time it is called (from any thread; later calls return
// at once), and every unit calls it before it touches the library. When the process has
// initialised libgcrypt itself already, its choices are kept.
//
// Secure memory (libgcrypt's locked pool) is switched off. The program's key bytes live in its
// own wiped buffers (TSecureBytes), and libgcrypt wipes its cipher contexts and big numbers when
// they are released; the locked pool would add only protection from swapping, needs a locked-
// memory allowance that ordinary users may lack, and ends the process when a large key exhausts
// it. Core dumps are off for the program.
#pragma once

#include <string>

namespace sekuvo {

// The oldest libgcrypt the program works with.
inline constexpr char kRequiredCryptoLibraryVersion[] = "1.10.0";

// Initialises libgcrypt once. Raises Exception "Crypto library: version <found> is older than
// <required>" when the library loaded is too old.
void UseCryptoLibrary();

// libgcrypt's text for one of its error codes ("Weak encryption key"), for messages.
std::string CryptoLibraryError(unsigned int code);

}  // namespace sekuvo
