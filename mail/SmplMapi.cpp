// Loading a Simple MAPI library and sending through it.
#include "mail/SmplMapi.h"

#include "mail/MapiErrors.h"
#include "mail/MapiLookup.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"
#include "rtl/SysUtils.h"
#include "task/SKVLog.h"

namespace sekuvo {
namespace {

// Loads a Simple MAPI library, looks up its functions by name and sends through them. An instance
// comes from CreateForLibrary for a path or from TSimpleMapiClass::Create for a recognised class;
// both load first and then call CompleteCreation, which throws if there is no library or a
// requested function is missing. Errors are kept in lastError_ and thrown as ESimpleMapiError.
// These names must stand in the order of TMapiProc, whose values index this table and the table of
// addresses and number the bits of a TMapiProcSet.
constexpr std::array<const char*, kMapiProcCount> kProcNames = {
    "MAPILogon",      "MAPILogoff",   "MAPISendMail", "MAPISendDocuments",
    "MAPIFindNext",   "MAPIReadMail", "MAPISaveMail", "MAPIDeleteMail",
    "MAPIFreeBuffer", "MAPIAddress",  "MAPIDetails",  "MAPIResolveName",
};

}  // namespace

ESimpleMapiError::ESimpleMapiError(int32_t errorCode)
    : Exception(MapiErrorName(errorCode)), errorCode_(errorCode) {}

const char* MapiProcName(TMapiProc proc) { return kProcNames[static_cast<size_t>(proc)]; }

TCustomSimpleMapi::TCustomSimpleMapi() : savedCurrentDir_(os::GetCurrentDirectory()) {}

// The library goes first, so that the directory is put back even if unloading changes it.
TCustomSimpleMapi::~TCustomSimpleMapi() {
  if (libraryHandle_ != nullptr) os::FreeLibrary(libraryHandle_);
  if (!savedCurrentDir_.empty()) os::SetCurrentDirectory(savedCurrentDir_);
}

// The result of the load is not tested here, because CompleteCreation sees the missing handle and
// throws the stored code.
std::unique_ptr<TCustomSimpleMapi> TCustomSimpleMapi::CreateForLibrary(const std::string& path,
                                                                       TMapiProcSet procs) {
  std::unique_ptr<TCustomSimpleMapi> mapi(new TCustomSimpleMapi());
  mapi->LoadMapiLibrary(ExpandEnvironment(path));
  mapi->CompleteCreation(procs);
  return mapi;
}

void TCustomSimpleMapi::CompleteCreation(TMapiProcSet procs) {
  // A zero lastError_ means that no load was tried or that the system gave no reason; both are
  // reported as kMapiNoProduct.
  if (libraryHandle_ == nullptr)
    throw ESimpleMapiError(lastError_ != 0 ? lastError_ : kMapiNoProduct);
  for (int position = 0; position < kMapiProcCount; ++position) {
    // Bit 2, for instance, asks for position 2, "MAPISendMail". Looking functions up now makes an
    // unsuitable library fail at creation instead of at the send.
    if ((procs & (1u << position)) != 0) GetProc(static_cast<TMapiProc>(position));
  }
}

// Stores a 0 as well, so LastError does not keep the code of an earlier failure.
void TCustomSimpleMapi::CheckResult(int32_t code) {
  lastError_ = code;
  if (code != 0) throw ESimpleMapiError(code);
}

bool TCustomSimpleMapi::LoadMapiLibrary(const std::string& path) {
  if (libraryHandle_ != nullptr) return true;
  if (path.empty()) {
    lastError_ = static_cast<int32_t>(os::kErrorModNotFound);
    return false;
  }
  std::string found;
  const bool bareName = path.find_first_of(os::kPathDelimiters) == std::string::npos;
  // Only a bare file name is searched for; a path with a folder is used as given. A bare name that
  // is not found still goes to the loader.
  if (!bareName || !os::SearchPath(path, found)) found = path;
  libraryHandle_ = os::LoadLibrary(found);
  if (libraryHandle_ == nullptr) {
    // Read before the log line is written, since that could change the system's last error.
    lastError_ = static_cast<int32_t>(os::GetLastError());
    // The loader's own reason (a missing file, a wrong architecture, a missing dependency).
    WriteLogLine(TLogLevel::Warning,
                 "Simple MAPI library " + found + " not loaded: " + os::LastLibraryErrorDetail());
    return false;
  }
  return true;
}

void* TCustomSimpleMapi::GetProc(TMapiProc proc) {
  lastError_ = 0;
  // A reference into the table, so the lookup below also fills the cache. After a failure the
  // entry stays null and the next call tries again.
  void*& address = procTable_[static_cast<size_t>(proc)];
  if (address != nullptr) return address;
  address =
      libraryHandle_ == nullptr ? nullptr : os::GetProcAddress(libraryHandle_, MapiProcName(proc));
  if (address == nullptr) {
    lastError_ = libraryHandle_ == nullptr ? static_cast<int32_t>(os::kErrorInvalidHandle)
                                           : static_cast<int32_t>(os::GetLastError());
    throw ESimpleMapiError(lastError_);
  }
  return address;
}

void TCustomSimpleMapi::SendMail(MapiMessage& message, uint32_t flags) {
  auto sendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProc(TMapiProc::MAPISendMail));
  CheckResult(static_cast<int32_t>(sendMail(sessionHandle_, uiParam_, &message, flags, 0)));
}

// Only a library that has this export and returns 0 from it gives false; one without the export
// counts as confirmed. lastError_ is left alone.
bool TCustomSimpleMapi::AttachmentConfirmed() const {
  if (libraryHandle_ == nullptr) return true;
  auto confirmed = reinterpret_cast<LPATTACHMENTCONFIRMED>(
      os::GetProcAddress(libraryHandle_, ATTACHMENT_CONFIRMED_EXPORT));
  return confirmed == nullptr || confirmed() != 0;
}

bool TSimpleMapiClass::UsesSystemMapi() const {
  const std::string path = MapiDllPath();
  if (path.empty()) return false;
  const std::string found = FindOnSearchPath(path);
  // Compares the files found, not the names given, and ignores case. The test for empty keeps two
  // failed searches from counting as a match.
  return !found.empty() && UpperCase(found) == UpperCase(FindOnSearchPath("MAPI32.DLL"));
}

bool TSimpleMapiClass::PassesBaseAvailabilityTest() const { return IsOnSearchPath(MapiDllPath()); }

std::string TSimpleMapiClass::AttachmentPathName(const std::string& path) const {
  return ExpandEnvironment(path);
}

// Returns the whole short path, not just the file part, and an empty text when there is none.
std::string TSimpleMapiClass::AttachmentFileName(const std::string& path) const {
  std::string shortPath;
  if (!os::GetShortPathName(ExpandEnvironment(path), shortPath)) return {};
  return shortPath;
}

std::unique_ptr<TCustomSimpleMapi> TSimpleMapiClass::Create(TMapiProcSet procs) const {
  std::unique_ptr<TCustomSimpleMapi> mapi(new TCustomSimpleMapi());
  // For an unavailable class nothing is loaded, and CompleteCreation then throws for the missing
  // library.
  if (IsAvailable()) mapi->LoadMapiLibrary(MapiDllPath());
  mapi->CompleteCreation(procs);
  return mapi;
}

}  // namespace sekuvo
