#include "platform/SKVUtil.h"

#include <algorithm>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// The codes whose reasons the text SFileRefusalReasons gives, in its order.
constexpr uint32_t kReasonCodes[] = {
    os::kErrorIsDirectory,
    os::kErrorIsFifo,
    os::kErrorIsDevice,
    os::kErrorIsSocket,
    os::kErrorUntrustedLink,
    os::kErrorIsSymbolicLink,
    os::kErrorNotOwner,
    os::kErrorOpenToOthers,
    os::kErrorFileTooLarge,
    os::kErrorTimeout,
    // The everyday reasons, in the user's words rather than the system's.
    os::kErrorFileNotFound,
    os::kErrorPathNotFound,
    os::kErrorAccessDenied,
    os::kErrorWriteProtect,
    os::kErrorDiskFull,
    os::kErrorHandleDiskFull,
    os::kErrorSharingViolation,
    os::kErrorLockViolation,
};

}  // namespace

std::string FileErrorReason(uint32_t code) {
  for (size_t i = 0; i < std::size(kReasonCodes); ++i) {
    if (kReasonCodes[i] != code) continue;
    std::string reason = LoadResStringPart(kSFileRefusalReasons, i);
    if (!reason.empty()) return reason;
  }
  return os::SystemErrorText(code);
}

std::string TempFileFailureText(const std::string& prefix) {
  // Taken first, since the calls below may replace the last error.
  const uint32_t code = os::GetLastError();
  std::string dir;
  if (!os::GetTempPath(dir)) {
    return Format(LoadResString(kSTempDirUnusable), {dir, FileErrorReason(os::GetLastError())});
  }
  // The pattern shows three characters of the prefix: "report" gives "rep*.tmp".
  return Format(LoadResString(kSFileNotWritable),
                {os::IncludeTrailingPathDelimiter(dir) + prefix.substr(0, 3) + "*.tmp",
                 FileErrorReason(code)});
}

std::string GetTempDirectory() {
  std::string dir;
  if (!os::GetTempPath(dir) || dir.empty()) return {};
  return os::IncludeTrailingPathDelimiter(dir);
}

std::string CreateTempFileName(const std::string& prefix) {
  const std::string dir = GetTempDirectory();
  std::string path;
  if (dir.empty() || !os::GetTempFileName(dir, prefix, path)) return {};
  return path;
}

std::string StripAccelerator(const std::string& caption) {
  std::string text = caption;
  // Ampersands go first, so a colon followed only by "&" is still last and gets dropped.
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

}  // namespace sekuvo
