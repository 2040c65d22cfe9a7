// Access to one Simple MAPI library: loading it, resolving its entry points and sending one
// message, with every non-zero result turned into an ESimpleMapiError.
//
// TCustomSimpleMapi is the instance that exists for one send: it owns the loaded library and
// frees it on destruction, and it sets the process's current directory back to the one it found
// at construction (mail-program libraries change it). It is created and destroyed on the main
// thread and used for SendMail by one worker thread while the main thread waits.
//
// TSimpleMapiClass answers the questions about a mail program that need no instance (its name,
// its library, whether it is installed, the command that starts it) and creates the instance.
// Each mail program the system knows is one such class (mail/MapiVariants.h); the classes are
// stateless objects used from the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "mail/MapiTypes.h"
#include "os/System.h"
#include "rtl/Exception.h"

namespace sekuvo {

// A failed Simple MAPI step. The message is MapiErrorName(code); the code is the Simple MAPI
// result or the system error code that caused it.
class ESimpleMapiError : public Exception {
 public:
  explicit ESimpleMapiError(int32_t errorCode);
  int32_t ErrorCode() const noexcept { return errorCode_; }

 private:
  int32_t errorCode_;
};

// The Simple MAPI entry points, by their position in the procedure table.
enum class TMapiProc : uint8_t {
  MAPILogon,
  MAPILogoff,
  MAPISendMail,
  MAPISendDocuments,
  MAPIFindNext,
  MAPIReadMail,
  MAPISaveMail,
  MAPIDeleteMail,
  MAPIFreeBuffer,
  MAPIAddress,
  MAPIDetails,
  MAPIResolveName,
};
inline constexpr int kMapiProcCount = 12;

// The export name of an entry point.
const char* MapiProcName(TMapiProc proc);

// A set of entry points: bit n stands for position n.
using TMapiProcSet = uint16_t;
constexpr TMapiProcSet MapiProcBit(TMapiProc proc) {
  return static_cast<TMapiProcSet>(1u << static_cast<unsigned>(proc));
}
// The only set the system resolves.
inline constexpr TMapiProcSet kSendMailProcs = MapiProcBit(TMapiProc::MAPISendMail);

class TCustomSimpleMapi {
 public:
  // An instance for a library known only by its path (environment references expanded), with
  // no availability test. Raises ESimpleMapiError with the load's error code (29 when there is
  // none) or when an entry point of `procs` is missing.
  static std::unique_ptr<TCustomSimpleMapi> CreateForLibrary(const std::string& path,
                                                             TMapiProcSet procs);

  ~TCustomSimpleMapi();
  TCustomSimpleMapi(const TCustomSimpleMapi&) = delete;
  TCustomSimpleMapi& operator=(const TCustomSimpleMapi&) = delete;

  // LastError := code; a non-zero code raises ESimpleMapiError(code).
  void CheckResult(int32_t code);
  // Loads the library once; false with the system's code in LastError when it does not load. A
  // bare file name is looked for on the search path, where the system's loader looks.
  bool LoadMapiLibrary(const std::string& path);
  // The address of an entry point, resolved once; ESimpleMapiError with the system's code when
  // the library lacks the export.
  void* GetProc(TMapiProc proc);
  // Calls MAPISendMail(session 0, UIParam, message, flags, 0) and checks its result. Blocks
  // until the mail program returns.
  void SendMail(MapiMessage& message, uint32_t flags);
  // Whether the mail program is known to hold the attachments of this thread's last successful
  // SendMail: the library's own answer where it exports ATTACHMENT_CONFIRMED_EXPORT, else true.
  bool AttachmentConfirmed() const;

  LHANDLE SessionHandle() const { return sessionHandle_; }
  uintptr_t UIParam() const { return uiParam_; }
  void SetUIParam(uintptr_t window) { uiParam_ = window; }
  int32_t LastError() const { return lastError_; }

 private:
  friend class TSimpleMapiClass;
  TCustomSimpleMapi();
  // Raises when no library was loaded, then resolves the entry points of `procs`.
  void CompleteCreation(TMapiProcSet procs);

  os::LibraryHandle libraryHandle_ = nullptr;
  std::array<void*, kMapiProcCount> procTable_{};
  LHANDLE sessionHandle_ = 0;
  uintptr_t uiParam_ = 0;
  int32_t lastError_ = 0;
  std::string savedCurrentDir_;
};

// The class-level questions of a mail program, with their base answers.
class TSimpleMapiClass {
 public:
  virtual ~TSimpleMapiClass() = default;

  virtual std::string DefaultProfileName() const { return {}; }
  // The class's library is the system's MAPI32.DLL: both found on the search path, compared
  // without case.
  bool UsesSystemMapi() const;
  virtual std::string MapiDllPath() const { return "MAPI32.DLL"; }
  virtual std::string ProgramCommand() const { return {}; }
  virtual std::string DisplayName() const = 0;
  // Base answer: PassesBaseAvailabilityTest.
  virtual bool IsAvailable() const { return PassesBaseAvailabilityTest(); }
  // The class's library is on the search path.
  bool PassesBaseAvailabilityTest() const;
  virtual std::string AdjustRecipientAddress(const std::string& address) const { return address; }
  std::string PassThroughText(const std::string& text) const { return text; }
  // The attachment's path as the mail program wants it: environment references expanded.
  virtual std::string AttachmentPathName(const std::string& path) const;
  // The short form of the expanded path; empty when it cannot be formed.
  virtual std::string AttachmentFileName(const std::string& path) const;
  virtual bool IsMessagingSubsystemClient() const { return false; }
  bool IsExtendedClient() const { return false; }

  // The instance for a send: when the class is available its library is loaded (the path as
  // MapiDllPath gives it) and the entry points of `procs` are resolved. ESimpleMapiError with
  // the load's code, or 29 when the class is not available.
  virtual std::unique_ptr<TCustomSimpleMapi> Create(TMapiProcSet procs) const;
};

}  // namespace sekuvo
