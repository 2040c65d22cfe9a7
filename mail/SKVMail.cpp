// The mail transport and its send thread.
#include "mail/SKVMail.h"

#include <string_view>
#include <vector>

#include "formats/Ascii.h"
#include "mail/MapiErrors.h"
#include "os/Directories.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/System.h"
#include "platform/MultLang.h"
#include "platform/SKVReg.h"
#include "platform/SKVUtil.h"
#include "platform/SysPaths.h"
#include "platform/WinGUID.h"
#include "resources/StringIds.h"
#include "rtl/Application.h"
#include "rtl/SysUtils.h"
#include "task/SKVLog.h"

namespace sekuvo {
namespace {

// Turns one file into one MAPISendMail call and an outcome code with its text. SelectProvider has
// to come before SendFile, because a send without a provider ends at once with code 2. SendFile
// leads to SendAttachment, which rebuilds the message records, lets PrepareAttachment copy the
// file into a fresh folder and runs the call on the monitor thread. The records hold bare pointers
// into the strings of the transport, so those strings must not change until the thread has ended.
// Failures travel as exceptions up to SendAttachment or SendFile and become codes there;
// ResultMessageFor words them for the user.
constexpr uint32_t kWaitSliceMilliseconds = 200;

// A resource text with `argument` for its "%s"; a text that does not fit (a faulty language
// module) is shown as it stands.
std::string FormattedText(uint32_t textId, const std::string& argument) {
  std::string pattern = LoadResString(textId);
  try {
    return Format(pattern, {argument});
  } catch (const Exception&) {
    return pattern;
  }
}

// Whether an entry of that name exists, be it a file or anything else that blocks the name.
bool NameTaken(const std::string& path) {
  return os::FileExists(path) || os::DirectoryExists(path);
}

std::string ShortPathOrEmpty(const std::string& path) {
  try {
    return SysGetShortPathName(path);
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace

// ---- TSendMailMonitorThread ---------------------------------------------------------------

TSendMailMonitorThread::TSendMailMonitorThread(TCustomSimpleMapi& mapi, const MapiMessage& message,
                                               uint32_t flags)
    : mapi_(mapi), message_(message), flags_(flags) {
  // Starting comes last, when every member is set, since the new thread reads them at once. The
  // class is final, so Execute is already the right override here.
  Start();
}

TSendMailMonitorThread::~TSendMailMonitorThread() { WaitFor(); }

// An error raised by SendMail ends here as a return value. The code comes from LastError, which
// the Simple MAPI object sets before it throws.
void TSendMailMonitorThread::Execute() {
  int32_t result = kMapiSendMailFailed;
  try {
    mapi_.SendMail(message_, flags_);
    result = 0;
    attachmentConfirmed_ = mapi_.AttachmentConfirmed();
    WriteLogLine(TLogLevel::Info, "SimpleMapi SendMail OK");
  } catch (const std::exception& error) {
    const int32_t code = mapi_.LastError();
    result = code;
    WriteLogLine(TLogLevel::Error,
                 std::string("SimpleMapi SendMail Failed: ") + error.what() + MapiErrorText(code));
    // A 0 here would read as success to the caller although an exception was caught. A 2 has no
    // text of its own, while 31 makes ResultMessageFor name the mail program.
    if (result == 0 || result == 2) result = kMapiSendMailFailed;
  }
  SetReturnValue(result);
}

int32_t TSendMailMonitorThread::TimedWaitForSendMail() {
  TApplication& application = Application();
  if (IsMainThread()) {
    for (;;) {
      // There is no upper limit to this wait: a time-out only starts the next slice, because the
      // call may last as long as the user keeps the compose window open.
      switch (application.MsgWaitForThread(*this, kWaitSliceMilliseconds)) {
        case TWaitResult::kMessage:
          application.ProcessMessages();
          break;
        case TWaitResult::kTimeout:
          break;
        case TWaitResult::kThreadEnded:
          return 0;
      }
    }
  }
  application.MessageBox("not Main thread", "TSendMailMonitorThread.TimedWaitForSendMail", MB_OK);
  return WaitFor(kWaitSliceMilliseconds) ? 0 : kMapiTimeout;
}

// ---- TMailTransport -----------------------------------------------------------------------

TMailTransport::TMailTransport(bool omitNoteText) : omitNoteText_(omitNoteText) {}

TMailTransport::~TMailTransport() = default;

// Builds a whole list for this one question. Without a marked default the answer is entry 0, the
// first by name; an error while building gives an empty name.
std::string TMailTransport::DefaultProviderName() {
  try {
    const TSimpleMapiProviders providers;
    if (providers.Count() == 0) return {};
    const int index = providers.DefaultIndex();
    return providers.Names(index >= 0 ? index : 0);
  } catch (const std::exception&) {
    return {};
  }
}

// A provider that is already held stays, whatever name is asked for. Set the note text before this
// call, as an empty one makes the answer false even when the provider was found.
bool TMailTransport::SelectProvider(const std::string& name) {
  selectedName_.clear();
  selectedReportName_.clear();
  if (provider_ == nullptr && !name.empty()) {
    try {
      TSimpleMapiProviders providers;
      const int index = providers.IndexOf(name);
      if (index >= 0) {
        // Taking it out of the list matters: the list is destroyed at the end of this block, along
        // with the providers still in it.
        provider_ = providers.TakeProvider(index);
        selectedName_ = provider_->ProviderName();
        selectedReportName_ = provider_->ReportName();
      }
    } catch (const std::exception&) {
      // No list, no selection.
    }
  }
  return provider_ != nullptr && !noteText_.empty();
}

bool TMailTransport::SendFile(const std::string& path) {
  resultCode_ = kMailReadingData;
  try {
    resultCode_ = SendAttachment(path);
    if (resultCode_ == 0) {
      TRegisteredSettings settings;
      settings.SetRawRecipient(recipient_);
      settings.SetResolvedName(resolvedName_);
      settings.SetResolvedAddress(resolvedAddress_);
    }
  } catch (const ESimpleMapiError& error) {
    resultCode_ = error.ErrorCode();
  } catch (const std::exception&) {
    const uint32_t error = os::GetLastError();
    // The code must not be 0 after an exception, as that would count as success. A system error 5
    // is reported as 5; no system error becomes 2.
    resultCode_ = error != 0 ? static_cast<int32_t>(error) : 2;
  }
  Application().ProcessMessages();
  resultMessage_ = ResultMessageFor(resultCode_);
  return resultCode_ == 0;
}

// Code 31 with a named provider gives the "program unusable" text; without one it falls through to
// the general sentence, as do the codes not listed. That sentence joins the "not sent" text, a
// space, the reason and a full stop.
std::string TMailTransport::ResultMessageFor(int32_t code) const {
  switch (code) {
    case 0:
      return {};
    case MAPI_USER_ABORT:
      return LoadResString(kSMailCancelled);
    case kMapiNoProduct:
      return LoadResString(kSMailNoProgram);
    case kMapiSendMailFailed:
      if (provider_ != nullptr && !provider_->ProviderName().empty()) {
        return FormattedText(kSMailProgramUnusable, provider_->ProviderName());
      }
      break;
    default:
      break;
  }
  const std::string name = provider_ != nullptr ? provider_->ProviderName() : std::string();
  // System error codes were cast to int32_t on their way here, so they are cast back for the
  // comparison with the unsigned constants.
  const auto unsignedCode = static_cast<uint32_t>(code);
  std::string reason;
  if (unsignedCode == os::kErrorLibraryIs32Bit || unsignedCode == os::kErrorLibraryIs64Bit) {
    reason = FormattedText(
        unsignedCode == os::kErrorLibraryIs32Bit ? kSMailLibrary32Bit : kSMailLibrary64Bit, name);
  } else {
    reason = os::WithNameInserted(MapiErrorText(code), name);
  }
  return LoadResString(kSMailNotSent) + " " + reason + ".";
}

// Before the first send the code is 1 and the message is empty, so the text comes from
// MapiErrorText(1).
std::string TMailTransport::ResultText() const {
  if (resultCode_ == 0) return {};
  return resultMessage_.empty() ? MapiErrorText(resultCode_) : resultMessage_;
}

int32_t TMailTransport::SendAttachment(const std::string& path) {
  resolvedAddress_.clear();
  resolvedName_.clear();
  attachmentConfirmed_ = true;
  // Stands for a failure without a code of its own. It is what the caller gets when there is no
  // provider, or when a plain exception comes before the send.
  int32_t code = 2;
  if (provider_ == nullptr) return code;
  try {
    TCustomSimpleMapi* mapi = provider_->GetMapi();
    WriteLogLine(TLogLevel::Info, "SimpleMapiProvider " + provider_->ProviderName() + " created");
    if (mapi == nullptr) throw ESimpleMapiError(kMapiNoProduct);
    mapi->SetUIParam(parentWindow_);

    // Clearing the records drops the pointers and counts of an earlier send. If that one passed a
    // recipient and this one does not, nRecipCount is 0 again.
    message_ = MapiMessage{};
    recipientRecord_ = MapiRecipDesc{};
    attachmentRecord_ = MapiFileDesc{};
    if (!subject_.empty()) message_.lpszSubject = subject_.data();
    recipientRecord_.ulRecipClass = MAPI_TO;
    FillRecipient();
    WriteLogLine(TLogLevel::Info, "SimpleMapi Attachment send requested");
    // The default text is stored in the member, so it also serves later sends. With omitNoteText_
    // the pointer in the message simply stays null.
    if (noteText_.empty()) noteText_ = LoadResString(kSMailDefaultNote);
    if (!omitNoteText_) message_.lpszNoteText = noteText_.data();
    PrepareAttachment(path);

    // Declared inside the try block so that its destructor waits for the thread on every way out,
    // also when an exception passes, before the records can be touched again.
    TSendMailMonitorThread thread(*mapi, message_, kSendMailFlags);
    code = thread.TimedWaitForSendMail();
    // After a time-out the thread may still be running and has no valid return value, so 32 itself
    // is the result. This happens only when the caller is not the main thread.
    if (code != kMapiTimeout) code = thread.ReturnValue();
    if (code == 2) code = kMapiSendMailFailed;
    if (code == 0) attachmentConfirmed_ = thread.AttachmentConfirmed();
    Application().ProcessMessages();
  } catch (const ESimpleMapiError& error) {
    code = error.ErrorCode() != 0 ? error.ErrorCode() : 2;
  } catch (const std::exception&) {
    // The code stays as it was.
  }
  if (code == 0) {
    WriteLogLine(TLogLevel::Info, "SimpleMapi SendMail OK");
    if (!attachmentConfirmed_) {
      WriteLogLine(TLogLevel::Warning,
                   "SimpleMapi attachment not confirmed: the mail program was only handed the "
                   "request; check that the mail holds " +
                       attachmentName_ + " (" + attachmentLongPath_ + ")");
    }
  } else {
    WriteLogLine(TLogLevel::Error, "SimpleMapi failed: " + MapiErrorText(code));
  }
  // Only the short path is forgotten. The copy stays on disk, and attachmentLongPath_ still names
  // it.
  attachmentTempPath_.clear();
  return code;
}

// Only kAddressAsRecipient puts a recipient in the message; in the other cases nRecipCount stays
// 0. Simple MAPI expects the address type before the address, hence "SMTP:".
void TMailTransport::FillRecipient() {
  switch (addressHandling_) {
    case kAddressToClipboard:
      CopyAddressToClipboard(recipient_);
      return;
    case kAddressAsRecipient:
      recipientAddress_ = "SMTP:" + recipient_;
      recipientRecord_.lpszName = recipient_.empty() ? nullptr : recipient_.data();
      recipientRecord_.lpszAddress = recipientAddress_.data();
      WriteLogLine(TLogLevel::Info, "SimpleMapi Recipient rewritten from " + recipient_ + " to " +
                                        recipientAddress_);
      message_.nRecipCount = 1;
      message_.lpRecips = &recipientRecord_;
      return;
    default:
      return;
  }
}

void TMailTransport::PrepareAttachment(const std::string& path) {
  try {
    const std::string tempDir = GetTempDirectory();
    if (!tempDir.empty()) RemoveOldHandOverFolders(tempDir, os::GetSystemTimeAsFileTime());
    // Trouble is handed on as an empty path: without a temporary directory there is no folder, and
    // without a folder no file.
    attachmentTempPath_ = UniqueAttachmentFile(NewHandOverFolder(tempDir), attachmentName_);
    // Kept before the short form replaces it, for the log and for AttachmentLongPath.
    attachmentLongPath_ = attachmentTempPath_;
    // The empty file must exist by now, because Windows gives a short path only for an existing
    // file.
    attachmentTempPath_ = ShortPathOrEmpty(attachmentTempPath_);
    if (attachmentTempPath_.empty()) throw Exception("Cannot create unique temp. file");
    // The last argument, false, allows overwriting; the target is the empty file made just above.
    if (!os::CopyFile(path, attachmentTempPath_, false)) {
      throw ESimpleMapiError(static_cast<int32_t>(os::GetLastError()));
    }
  } catch (const std::exception&) {
    WriteLogLine(TLogLevel::Error, "SimpleMapi cannot use attachment file " + attachmentTempPath_);
    // SendAttachment turns this into the result: the system's code for a failed copy, 2 for a
    // plain exception.
    throw;
  }
  attachmentRecord_.flFlags = 0;
  attachmentRecord_.nPosition = MAPI_NO_POSITION;
  attachmentRecord_.lpszPathName = attachmentTempPath_.data();
  // Gives the mail program the intended name, since the short path may end in an abbreviated one.
  attachmentRecord_.lpszFileName = attachmentName_.data();
  attachmentRecord_.lpFileType = nullptr;
  message_.nFileCount = 1;
  message_.lpFiles = &attachmentRecord_;
}

void TMailTransport::CopyAddressToClipboard(const std::string& address) {
  // Without a clipboard (no display) the address goes to the log, and the send goes on.
  if (!Application().SetClipboardText(address)) {
    WriteLogLine(TLogLevel::Warning,
                 "SimpleMapi no clipboard for the recipient address " + address);
  }
}

// ---- The attachment file ------------------------------------------------------------------

std::string UniqueAttachmentFile(const std::string& dir, const std::string& name) {
  // Only the file name counts: the copy always lands in `dir`.
  const std::string fileName = os::ExtractFileName(name);
  std::string ext = os::ExtractFileExt(fileName);
  std::string base = fileName.substr(0, fileName.size() - ext.size());
  if (base.empty()) base = "NAARZEB";
  if (ext.empty()) ext = ".TXT";
  if (dir.empty()) return {};

  // The name itself for 0, else the base cut short to make room for the number in hexadecimal.
  auto candidate = [&](uint32_t number) {
    if (number == 0) return dir + base + ext;
    // At least four digits, more when needed. With base "NAARZEB", number 1 gives "0001", keeps 7
    // - 4 = 3 letters and makes "NAA0001"; number 65536 gives "NA10000". A base of four letters or
    // fewer vanishes behind "0001".
    const std::string hex = Format("%.4X", {number});
    const size_t kept = base.size() > hex.size() ? base.size() - hex.size() : 0;
    return dir + base.substr(0, kept) + hex + ext;
  };
  // Stops at the first free name, so files after a gap are left alone. A name that cannot be
  // deleted is passed over, and the search below then steps past it.
  for (uint32_t number = 0; NameTaken(candidate(number)); ++number) {
    os::DeleteFile(candidate(number));
  }
  uint32_t number = 0;
  while (NameTaken(candidate(number))) ++number;

  std::string path = candidate(number);
  // Creating the file at once claims the name.
  const os::FileHandle handle = os::FileCreate(path);
  if (handle == os::kInvalidFileHandle) return {};
  os::FileClose(handle);
  return path;
}

// ---- The hand-over folders ----------------------------------------------------------------

namespace {

// File times count steps of 100 nanoseconds, so a day is 864,000,000,000 of them. The first factor
// is 64 bits wide because the product overflows 32 bits.
constexpr uint64_t kFileTimeTicksPerDay = uint64_t{10000000} * 60 * 60 * 24;

// "mail-" and a GUID without braces: 8-4-4-4-12 hexadecimal digits.
bool IsHandOverFolderName(const std::string& name) {
  const std::string prefix = kHandOverFolderPrefix;
  constexpr std::string_view kGuidForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  // The length, 5 + 36 = 41, is checked first and keeps the indexing below within the name. The
  // test is strict because a matching folder may be deleted with all its contents.
  if (name.size() != prefix.size() + kGuidForm.size() || name.compare(0, prefix.size(), prefix)) {
    return false;
  }
  for (size_t i = 0; i < kGuidForm.size(); ++i) {
    const char c = name[prefix.size() + i];
    const bool hex = os::IsHexDigit(c);
    if (kGuidForm[i] == '-' ? c != '-' : !hex) return false;
  }
  return true;
}

// Removes a folder with everything in it (a mail library may have added a folder of its own,
// for a copy under another name); symbolic links are removed, never followed.
bool RemoveTree(const std::string& folder) {
  std::vector<std::string> names;
  if (!os::ListDirectory(folder, names)) return false;
  for (const std::string& name : names) {
    const std::string path = folder + os::kPathDelimiter + name;
    if (os::IsRealDirectory(path)) {
      RemoveTree(path);
    } else {
      os::DeleteFile(path);
    }
  }
  // Failures deeper down are not counted one by one: whatever is left behind makes this last
  // removal fail, and so the result false.
  return os::RemoveDirectory(folder);
}

void RemoveHandOverFolder(const std::string& folder) {
  if (RemoveTree(folder)) {
    WriteLogLine(TLogLevel::Info, "SimpleMapi removed the old attachment folder " + folder);
  }
}

}  // namespace

std::string NewHandOverFolder(const std::string& tempDir) {
  if (tempDir.empty()) return {};
  std::string guid = GuidToText(NewGuid());
  // The 36 characters left are the form IsHandOverFolderName looks for; with another form the
  // folder would never be cleaned up.
  guid = guid.substr(1, guid.size() - 2);  // without braces
  const std::string folder = tempDir + kHandOverFolderPrefix + guid;
  if (!os::CreateDirectory(folder)) return {};
  return folder + os::kPathDelimiter;
}

// Both times are in file-time ticks. A tempDir that cannot be listed is skipped silently, so
// cleaning up does not stop a send.
void RemoveOldHandOverFolders(const std::string& tempDir, uint64_t now) {
  std::vector<std::string> names;
  if (!os::ListDirectory(tempDir, names)) return;
  const uint64_t keep = kFileTimeTicksPerDay * kHandOverKeepDays;
  for (const std::string& name : names) {
    if (!IsHandOverFolderName(name)) continue;
    const std::string folder = tempDir + name;
    os::FileTime creation = 0;
    os::FileTime lastWrite = 0;
    if (!os::IsRealDirectory(folder) || !os::GetFileTimes(folder, creation, lastWrite)) continue;
    // The first test guards the unsigned subtraction, which would wrap to a huge age for a folder
    // dated in the future. A folder exactly seven days old still stays.
    if (lastWrite < now && now - lastWrite > keep) RemoveHandOverFolder(folder);
  }
}

}  // namespace sekuvo
