// The two readings of a mail result code: a symbolic name for logs and exceptions, and a Dutch
// sentence for the user.
//
// Codes 0 to 26 are the Simple MAPI result codes, 27 to 32 the program's own codes for failures
// Simple MAPI has no code for, 33 and 34 the reading of the data file and the forming of the
// message; every other code is read as a system error code. Codes compare as unsigned values, so
// a negative code is an unknown one. Any thread may call these.
#pragma once

#include <cstdint>
#include <string>

namespace sekuvo {

// The program's own result codes beside those of Simple MAPI.
enum TMailResultCode : int32_t {
  kMapiLogoffFailure = 27,
  kMapiResolveName = 28,
  kMapiNoProduct = 29,
  kMapiInvalidCommandLine = 30,
  kMapiSendMailFailed = 31,
  kMapiTimeout = 32,
  kMailReadingData = 33,
  kMailFormingMessage = 34,
};

// "MAPI_E_FAILURE" and the like; for other codes the system's text, or
// "Unknown MAPI Error $" with the code as eight upper-case hexadecimal digits.
std::string MapiErrorName(int32_t code);

// The Dutch sentence for the code, with the name of the sending process filled in; for codes
// without a sentence of their own the system's text, or "Het verzendproces meldt foutcode 0x..."
// with the code as eight upper-case hexadecimal digits.
std::string MapiErrorText(int32_t code);

}  // namespace sekuvo
