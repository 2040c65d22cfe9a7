/*
 * Finds a resource by type and number and keeps a pointer to its bytes and their size. The
 * constructor runs Load, which throws when nothing is found or the resource is empty, so a
 * finished object refers to at least one byte for SaveToStream to write.
 */
#include "pubkey/Win32Res.h"

#include <charconv>

#include "os/Errors.h"
#include "os/Resources.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// "#<number>" names a resource by number; the program's resources have no other names.
bool ResourceNumber(std::string_view resName, uint32_t& id) {
  if (resName.size() < 2 || resName.front() != '#') return false;
  const char* end = resName.data() + resName.size();
  // The whole rest must be a number that fits 32 bits: "#101" gives 101, while "#12a" stops at the
  // "a" and is refused.
  const auto [stop, error] = std::from_chars(resName.data() + 1, end, id);
  return error == std::errc() && stop == end;
}

[[noreturn]] void RaiseResourceError(uint32_t code) {
  const std::string text = os::SystemErrorText(code);
  throw EWin32CustomResource(text.empty() ? Format("System Error.  Code: %d.", {code}) : text);
}

}  // namespace

TWin32CustomResource::TWin32CustomResource(std::string_view resName, std::string_view resType) {
  Load(resName, resType);
}

void TWin32CustomResource::Load(std::string_view resName, std::string_view resType) {
  uint32_t id = 0;
  const std::optional<std::string_view> bytes =
      ResourceNumber(resName, id) ? os::FindOwnResource(resType, id) : std::nullopt;
  if (!bytes) RaiseResourceError(os::kErrorResourceTypeNotFound);
  if (bytes->empty()) RaiseResourceError(os::kErrorInvalidData);
  FSize = static_cast<uint32_t>(bytes->size());
  FData = bytes->data();
}

void TWin32CustomResource::SaveToStream(TStream& stream) const {
  if (stream.Write(FData, static_cast<int32_t>(FSize)) != static_cast<int32_t>(FSize)) {
    throw EWin32CustomResource("Some data not written");
  }
}

}  // namespace sekuvo
