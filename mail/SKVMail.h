// The mail transport: hands the secured questionnaire to the user's mail program as an
// attachment, through Simple MAPI, and turns the outcome into a result code and a Dutch message.
//
// The task creates one TMailTransport, fills in recipient, subject, note text, attachment name
// and address handling, selects a mail program by name and sends one file. The transport copies
// the file into a folder of its own below the private temporary directory (one folder per
// hand-over, so that a later run never replaces the file of a compose window that is still
// open; folders older than a week are removed), builds the Simple MAPI records
// around it and calls MAPISendMail with the dialog flag on a TSendMailMonitorThread, while the
// main thread keeps processing the application's messages, so that the mail program's compose
// window and the program's own windows stay alive. After a success the recipient is recorded in
// the user's settings.
//
// The transport owns the selected provider (and through it the loaded library) and the records;
// the send thread borrows them and only calls MAPISendMail and writes log lines. The transport
// belongs to the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mail/MapiTypes.h"
#include "mail/ProvEnum.h"
#include "mail/SmplMapi.h"
#include "rtl/Thread.h"

namespace sekuvo {

// The flags of the send: log on with the user's help, in a new session, with the compose dialog.
inline constexpr uint32_t kSendMailFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG;

// How the recipient reaches the mail program.
enum TAddressHandling : uint8_t {
  kAddressNotPassed = 0,
  kAddressToClipboard = 1,
  kAddressAsRecipient = 2,
};

// One MAPISendMail call on a thread of its own. The thread starts at construction; its result
// code is its ReturnValue, valid once it has ended. The destructor waits for the thread, so
// the records it borrows stay alive as long as it runs.
class TSendMailMonitorThread final : public TThread {
 public:
  // Copies the message record (whose pointers stay the caller's) and starts the thread.
  TSendMailMonitorThread(TCustomSimpleMapi& mapi, const MapiMessage& message, uint32_t flags);
  ~TSendMailMonitorThread() override;

  // For the creating thread. On the main thread: waits for the send to end, processing the
  // application's messages as they come and at least every 200 ms; 0. Elsewhere: shows a box
  // "not Main thread" and waits 200 ms once: 0 when the thread ended, else 32 (time-out).
  int32_t TimedWaitForSendMail();
  // After a successful send: whether the library confirmed the attachment. Valid once the
  // thread has ended.
  bool AttachmentConfirmed() const { return attachmentConfirmed_; }

 protected:
  // 0 when MAPISendMail succeeded; its code when it failed, with 0 and 2 (a failure without a
  // code of its own) read as 31.
  void Execute() override;

 private:
  TCustomSimpleMapi& mapi_;
  MapiMessage message_;
  uint32_t flags_;
  bool attachmentConfirmed_ = true;
};

class TMailTransport {
 public:
  // `omitNoteText`: the message carries no body text.
  explicit TMailTransport(bool omitNoteText);
  ~TMailTransport();
  TMailTransport(const TMailTransport&) = delete;
  TMailTransport& operator=(const TMailTransport&) = delete;

  // The name of the default mail program of a fresh list, else of its first entry; empty when
  // there is none.
  std::string DefaultProviderName();

  void SetAttachmentName(std::string name) { attachmentName_ = std::move(name); }
  void SetRecipient(std::string recipient) { recipient_ = std::move(recipient); }
  void SetSubject(std::string subject) { subject_ = std::move(subject); }
  void SetParentWindow(uintptr_t window) { parentWindow_ = window; }
  void SetNoteText(std::string text) { noteText_ = std::move(text); }
  // Kept for the task; the send logs on without a profile.
  void SetProfileName(std::string name) { profileName_ = std::move(name); }
  void SetAddressHandling(uint8_t handling) { addressHandling_ = handling; }

  const std::string& AttachmentName() const { return attachmentName_; }
  const std::string& Recipient() const { return recipient_; }
  const std::string& Subject() const { return subject_; }
  uintptr_t ParentWindow() const { return parentWindow_; }
  const std::string& NoteText() const { return noteText_; }
  const std::string& ProfileName() const { return profileName_; }
  uint8_t AddressHandling() const { return addressHandling_; }
  bool OmitNoteText() const { return omitNoteText_; }

  // Selects the mail program `name` (without case) from a fresh list, once. True when a
  // provider is selected and the note text is set.
  bool SelectProvider(const std::string& name);
  const std::string& SelectedName() const { return selectedName_; }
  const std::string& SelectedReportName() const { return selectedReportName_; }

  // Hands the file at `path` to the mail program; true when it took the message.
  bool SendFile(const std::string& path);

  // 1 before a send, 33 while it runs, then its outcome: 0 for success, else a code of
  // MapiErrorText.
  int32_t ResultCode() const { return resultCode_; }
  const std::string& ResultMessage() const { return resultMessage_; }
  // Empty after a success; otherwise the result message, or the text of the result code.
  std::string ResultText() const;
  // The full path of the last attachment copy (it stays for the mail program to read).
  const std::string& AttachmentLongPath() const { return attachmentLongPath_; }
  // False after a send that handed the message over without the mail program confirming the
  // attachment (the desktop's Email portal): the user should check that the file is attached.
  bool AttachmentConfirmed() const { return attachmentConfirmed_; }
  const std::string& ResolvedName() const { return resolvedName_; }
  const std::string& ResolvedAddress() const { return resolvedAddress_; }

 private:
  // One send attempt; returns its result code.
  int32_t SendAttachment(const std::string& path);
  void FillRecipient();
  // Copies the file at `path` to a fresh attachment file and fills the attachment record.
  void PrepareAttachment(const std::string& path);
  void CopyAddressToClipboard(const std::string& address);
  std::string ResultMessageFor(int32_t code) const;

  std::unique_ptr<TSimpleMapiProvider> provider_;
  std::string selectedName_;
  std::string selectedReportName_;
  std::string recipient_;
  std::string subject_;
  std::string profileName_;
  uint8_t addressHandling_ = kAddressNotPassed;
  uintptr_t parentWindow_ = 0;
  bool omitNoteText_;
  std::string noteText_;
  std::string attachmentName_;
  std::string attachmentTempPath_;
  int32_t resultCode_ = 1;
  std::string resultMessage_;
  std::string resolvedAddress_;
  std::string resolvedName_;
  std::string attachmentLongPath_;
  bool attachmentConfirmed_ = true;

  // The records of the send and the texts only they need; they point into this object.
  std::string recipientAddress_;
  MapiMessage message_{};
  MapiRecipDesc recipientRecord_{};
  MapiFileDesc attachmentRecord_{};
};

// The attachment file for a send: `name` (its file-name part; "NAARZEB" for a missing base
// name, ".TXT" for a missing extension) in the folder `dir` (with its trailing delimiter),
// created empty. Earlier copies there (the name and its numbered forms NAA0001.TXT,
// NAA0002.TXT, ... as long as they follow each other) are deleted first; a name still taken
// gets the next free number. Empty when `dir` is empty or the file cannot be created.
std::string UniqueAttachmentFile(const std::string& dir, const std::string& name);

// The folders of hand-overs below the private temporary directory: "mail-" followed by a GUID
// without braces. A hand-over's folder is kept for kHandOverKeepDays days, so that a compose
// window that is still open can read its attachment.
inline constexpr const char* kHandOverFolderPrefix = "mail-";
inline constexpr int kHandOverKeepDays = 7;

// Creates a new, empty hand-over folder in `tempDir` (with its trailing delimiter); returns
// its path with a trailing delimiter, empty when it cannot be created.
std::string NewHandOverFolder(const std::string& tempDir);
// Removes the hand-over folders in `tempDir` whose last change is older than kHandOverKeepDays
// days before `now` (with the files in them); younger ones and every other entry stay.
void RemoveOldHandOverFolders(const std::string& tempDir, uint64_t now);

}  // namespace sekuvo
