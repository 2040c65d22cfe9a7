// The names and texts of the mail result codes.
#include "mail/MapiErrors.h"

#include <array>

#include "os/Errors.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

constexpr std::array<const char*, 33> kNames = {
    "SUCCESS_SUCCESS",
    "MAPI_USER_ABORT",
    "MAPI_E_FAILURE",
    "MAPI_E_LOGON_FAILURE",
    "MAPI_E_DISK_FULL",
    "MAPI_E_INSUFFICIENT_MEMORY",
    "MAPI_E_ACCESS_DENIED",
    "Mapi Error 7",
    "MAPI_E_TOO_MANY_SESSIONS",
    "MAPI_E_TOO_MANY_FILES",
    "MAPI_E_TOO_MANY_RECIPIENTS",
    "MAPI_E_ATTACHMENT_NOT_FOUND",
    "MAPI_E_ATTACHMENT_OPEN_FAILURE",
    "MAPI_E_ATTACHMENT_WRITE_FAILURE",
    "MAPI_E_UNKNOWN_RECIPIENT",
    "MAPI_E_BAD_RECIPTYPE",
    "MAPI_E_NO_MESSAGES",
    "MAPI_E_INVALID_MESSAGE",
    "MAPI_E_TEXT_TOO_LARGE",
    "MAPI_E_INVALID_SESSION",
    "MAPI_E_TYPE_NOT_SUPPORTED",
    "MAPI_E_AMBIGUOUS_RECIPIENT",
    "MAPI_E_MESSAGE_IN_USE",
    "MAPI_E_NETWORK_FAILURE",
    "MAPI_E_INVALID_EDITFIELDS",
    "MAPI_E_INVALID_RECIPS",
    "MAPI_E_NOT_SUPPORTED",
    "MAPI_E_LOGOFFFAILURE",
    "MAPI_E_RESOLVENAME",
    "MAPI_E_NOPRODUCT",
    "MAPI_INVCMDLINE",
    "MAPI_E_SENDMAILFAILED",
    "MAPI_E_TIMEOUT",
};

// The sentence of each code; 0 where the code has none of its own.
constexpr std::array<uint32_t, 35> kTextIds = {
    kSMapiText0,
    kSMapiText1,
    kSMapiText2,
    kSMapiText3,
    0,
    0,
    0,
    0,
    kSMapiText8,
    kSMapiText9,
    kSMapiText10,
    kSMapiText11,
    kSMapiText12,
    kSMapiText13,
    kSMapiText14,
    kSMapiText15,
    kSMapiText16,
    kSMapiText17,
    kSMapiText18,
    kSMapiText19,
    kSMapiText20,
    kSMapiText21,
    kSMapiText22,
    kSMapiText23,
    kSMapiText24,
    kSMapiText25,
    kSMapiText26,
    kSMapiText27,
    kSMapiText28,
    kSMapiText29,
    kSMapiText30,
    kSMapiText31,
    kSMapiText32,
    kSMapiText33,
    kSMapiText34,
};

// The Simple MAPI codes that stand for a system condition, read with the system's text.
uint32_t SystemCodeFor(uint32_t code) {
  switch (code) {
    case 4:
      return os::kErrorHandleDiskFull;
    case 5:
      return os::kErrorOutOfMemory;
    case 6:
      return os::kErrorAccessDenied;
    default:
      return code;
  }
}

// A resource text with the sending process's name for "%s" and the code for "%8.8X". A text
// that does not fit its arguments (a faulty language module) is shown as it stands.
std::string Filled(uint32_t textId, uint32_t code) {
  std::string pattern = LoadResString(textId);
  try {
    if (textId == kSMapiUnknownCode) return Format(pattern, {LoadResString(kSMapiProcess), code});
    return Format(pattern, {LoadResString(kSMapiProcess)});
  } catch (const Exception&) {
    return pattern;
  }
}

}  // namespace

std::string MapiErrorName(int32_t code) {
  const auto unsignedCode = static_cast<uint32_t>(code);
  if (unsignedCode < kNames.size()) return kNames[unsignedCode];
  std::string text = os::SystemErrorText(unsignedCode);
  if (!text.empty()) return text;
  return Format("Unknown MAPI Error $%8.8X", {unsignedCode});
}

std::string MapiErrorText(int32_t code) {
  const auto unsignedCode = static_cast<uint32_t>(code);
  if (unsignedCode < kTextIds.size() && kTextIds[unsignedCode] != 0) {
    return Filled(kTextIds[unsignedCode], unsignedCode);
  }
  std::string text = os::SystemErrorText(SystemCodeFor(unsignedCode));
  if (!text.empty()) return text;
  return Filled(kSMapiUnknownCode, unsignedCode);
}

}  // namespace sekuvo
