// The controller of one run: it validates the parameters, secures the questionnaire into the
// holder of the secured message, prepares the transport (a mail program, or a file to save),
// carries it out, tells the user how it went and reports the outcome to a calling program in
// the result status file.
//
// The steps Validate, Secure, CanTransport and ExecuteTransport catch every error of their own
// work, keep its text as the last error and in the parameter set's ResultDescription, and
// return false; only SecureAndSend and the callers show messages. Progress is shown as the
// application's title. The task owns the parameter set for the whole run, the holder from
// Validate until the end of ExecuteTransport and the mail transport from CanTransport until
// then. The destructor always writes the result status file and the log line "Finished".
//
// Secure runs the converter on a worker thread while the user-interface thread keeps handling
// messages and shows the percentage done in the title and through OnProgress; CancelSecure
// stops it. A secured message that is still valid (same questionnaire, unchanged in size and
// times, same parameters) is not secured again when a transport could not be prepared.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mail/SKVMail.h"
#include "rtl/Application.h"
#include "task/SKVData.h"
#include "task/SKVParms.h"
#include "task/SKVProgress.h"

namespace sekuvo {

class TSekudocConvertor;

enum TTransportType : uint8_t { ttMail = 1, ttFile = 2 };

class TTask {
 public:
  using TBusyEvent = std::function<void()>;
  // `prepare`: true after Validate and Secure, false after CanTransport and ExecuteTransport.
  using TDoneEvent = std::function<void(bool prepare, bool success)>;
  // The percentage of the securing done so far, 0 to 99, each value once.
  using TProgressEvent = std::function<void(int percent)>;

  // Reads the parameters (ETaskParametersError leaves the constructor, logged, after the
  // finishing work of the destructor has been done) and checks them once, ignoring what that
  // finds.
  explicit TTask(std::string commandLine,
                 std::string programFileName = TTaskParameters::DefaultProgramFileName());
  ~TTask();
  TTask(const TTask&) = delete;
  TTask& operator=(const TTask&) = delete;

  // The application's title := `text`, then the pending messages are handled.
  void SetStatus(const std::string& text);

  // The questionnaire chosen in the main window: EInOutError with the user's text "De ingevulde
  // vragenlijst ... is niet gevonden." when it does not exist (the path helper's text is
  // logged), ETaskParametersError when it is no file. A holder made for another file is dropped.
  void SetFileToSecure(const std::string& fileName);
  const std::string& GetFileToSecure() const { return parameters_->FileToSecure; }
  // The save target, stored in its long form.
  void SetExportFile(const std::string& fileName);
  const std::string& GetExportFile() const { return parameters_->XportFileToSend; }

  bool Validate();
  bool Secure();
  bool Configure();
  bool CanTransport();
  bool ExecuteTransport();
  // The four steps with the closing message.
  bool SecureAndSend();
  // Writes the result status file. A successful ExecuteTransport writes it at once; a success
  // that cannot be written is logged and shown and stays a success, since the questionnaire has
  // left or been saved.
  bool ReportResultStatus();
  // Ends the run: the result status file (unless a successful transport wrote it already), the
  // release of the holder and the transport, the log line "Finished". Only the first call acts;
  // the destructor makes it when nobody did.
  void Finish();

  // Secure is at work: its step runs and may be cancelled.
  bool Securing() const { return progress_ != nullptr; }
  // Asks a running Secure to stop; it ends within a fraction of a second with the result false,
  // its last error "Het beveiligen is geannuleerd." and nothing of the attempt left.
  void CancelSecure();
  // The last Secure was stopped by CancelSecure.
  bool SecureCancelled() const { return secureCancelled_; }

  void ShowInfo(const std::string& text);
  void ShowLastError() { ShowInfo(lastError_); }
  void ShowUsage() { ShowInfo(TTaskParameters::UsageText()); }

  TTaskParameters& Parameters() { return *parameters_; }
  const TTaskParameters& Parameters() const { return *parameters_; }
  TTransportType TransportType() const { return transportType_; }
  // The dispatcher's window; it owns the save dialog.
  void SetPixelForm(TMessageReceiver* form) { pixelForm_ = form; }
  TMessageReceiver* PixelForm() const { return pixelForm_; }
  const std::string& LastError() const { return lastError_; }
  const TCryptData* CryptData() const { return cryptData_.get(); }
  const TMailTransport* MailTransport() const { return mailTransport_.get(); }
  const std::string& TransportName() const { return transportName_; }
  const std::string& SentFileName() const { return sentFileName_; }
  // The last send handed the message over without the mail program confirming the attachment.
  bool AttachmentUnconfirmed() const { return attachmentUnconfirmed_; }

  TBusyEvent OnBusy;
  TDoneEvent OnDone;
  TProgressEvent OnProgress;
  // Set by the dispatcher when the quiet attempt failed.
  bool QuietAttemptFailed = false;

 private:
  void DeriveTransportType();
  // Logs `text` at level Error and remembers it, so that the run's outcome is not logged twice.
  void LogError(const std::string& text);
  // A step's failure: its message goes to the log, its text for the user becomes the last
  // error, and the outcome is not logged a second time at the end.
  void NoteFailure(const Exception& error);
  // A file of the run (the questionnaire, the key file) opened with a read-ahead; the user's text
  // with the file and the reason when it cannot be, the stream's own in the log.
  std::unique_ptr<TInputBufferedFileStream> OpenForReading(const std::string& fileName,
                                                           TFileShareMode share,
                                                           int32_t bufferSize);
  void RaiseBusy();
  void RaiseDone(bool prepare, bool success);
  // The file the message will be saved as when that is known before the securing, else empty.
  std::string KnownExportFile() const;
  void SecureIntoHolder();
  void RunConversion(TSekudocConvertor& convertor);
  void ShowProgress(int& shown);
  // What the secured message depends on: the questionnaire's name, size and times and the
  // parameters written into it; empty when the questionnaire cannot be looked at.
  std::string SecuredMessageSource() const;
  // The holder carries a complete message made from what the questionnaire and parameters are now.
  bool StillSecured() const;
  bool PrepareMailTransport();
  bool PrepareFileTransport();
  bool SendMail();
  bool SaveFile();
  std::string ClosingMessage() const;
  std::string FailureMessage() const;
  // The files of one run, by what they are in it.
  enum TRunFileRole {
    rfQuestionnaire,
    rfExport,
    rfResultFile,
    rfLog,
    rfKeyFile,
    rfParameterFile,
    rfSettings
  };
  // Refuses `fileName`, which the run writes as `role`, when it is another file of the run.
  void RefuseRunFileClash(const std::string& fileName, TRunFileRole role);
  // Before anything leaves the machine: the result status file can be read and replaced (its
  // directory takes a new file). Raises the message for the user when it cannot.
  void CheckResultFile();
  // Applies `change` to the result status file and replaces the file with the outcome at once.
  // False, with the failure logged (and shown when `show`), when it cannot be read or written.
  bool ChangeResultFile(const std::function<void(TCustomIniFile&)>& change, bool show);
  // Says, in the log and a message, that the remembered settings could not be saved.
  void ReportSettingsNotSaved();
  // Says, in the log and a message, that the user hive was refused and the defaults apply.
  void NoteUserHiveNotUsed();

  TTransportType transportType_ = ttMail;
  TMessageReceiver* pixelForm_ = nullptr;
  std::optional<TFileDialog> saveDialog_;
  std::string lastError_;
  std::unique_ptr<TTaskParameters> parameters_;
  std::unique_ptr<TCryptData> cryptData_;
  // The holder already carries a secured message (or the remains of a failed attempt).
  bool cryptDataFilled_ = false;
  // SecuredMessageSource of the message in the holder; empty when it holds none.
  std::string securedFrom_;
  std::unique_ptr<TSecureProgress> progress_;
  bool secureCancelled_ = false;
  bool finished_ = false;
  // The outcome of a successful transport is in the result status file.
  bool resultReported_ = false;
  // Why the saved settings were not used, kept for the end of an unattended run.
  std::string userHiveNote_;
  // The last text this task logged at level Error.
  std::string lastLoggedError_;
  std::unique_ptr<TMailTransport> mailTransport_;
  std::string transportName_;
  std::string sentFileName_;
  bool attachmentUnconfirmed_ = false;
};

}  // namespace sekuvo
