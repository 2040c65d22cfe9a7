#include "task/SKVTask.h"

#include "os/Errors.h"
#include "os/Files.h"
#include "os/Registry.h"
#include "os/System.h"
#include "platform/MultLang.h"
#include "platform/SKVUtil.h"
#include "platform/SysPaths.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "rtl/Thread.h"
#include "securedoc/Convertr.h"
#include "task/SKVLog.h"

namespace sekuvo {
namespace {

// The result status file's section and the longest receipt it takes.
constexpr const char* kStatusSection = "Status";
constexpr size_t kMaxReceiptLength = 200;
// The read-ahead of the questionnaire and of the key file.
constexpr int32_t kQuestionnaireBufferSize = 65536;
constexpr int32_t kKeyFileBufferSize = 65536;
// How often the securing's progress is looked at while the window keeps handling messages.
constexpr uint32_t kProgressSliceMilliseconds = 100;

std::string TitleText() { return LoadResString(kSTitle); }

// What identifies the questionnaire's contents for the document: its size and times. Taken
// before and after securing, so that a file changed meanwhile fails the run.
struct TSourceInfo {
  uint64_t size = 0;
  os::FileTime created = 0;
  os::FileTime changed = 0;

  bool operator==(const TSourceInfo&) const = default;
};

// The size and times of a file; nothing when it cannot be looked at (the system's error stays).
std::optional<TSourceInfo> FindSourceInfo(const std::string& fileName) {
  TSourceInfo info;
  if (!os::GetFileSize(fileName, info.size) ||
      !os::GetFileTimes(fileName, info.created, info.changed)) {
    return std::nullopt;
  }
  return info;
}

TSourceInfo ReadSourceInfo(const std::string& fileName) {
  const std::optional<TSourceInfo> info = FindSourceInfo(fileName);
  if (!info) RaiseLastOSError();
  return *info;
}

// Runs one conversion on a thread of its own. The owner waits for it before it goes.
class TConvertThread final : public TThread {
 public:
  explicit TConvertThread(TSekudocConvertor& convertor) : convertor_(convertor) {}

 protected:
  void Execute() override { convertor_.Convert(); }

 private:
  TSekudocConvertor& convertor_;
};

// An ini file that the result status file's text is read into and written from in one piece.
bool LoadIniText(const std::string& fileName, TIniText& text) {
  std::string content;
  if (os::ReadWholeFile(fileName, content, TIniFile::kMaxFileSize)) {
    text = TIniText(content);
    return true;
  }
  // A missing file starts empty; one that exists but cannot be read is left alone.
  return os::GetLastError() == os::kErrorFileNotFound;
}

// An exclusive lock, between runs, on the directory of a file, held for the object's life.
class TDirectoryLock {
 public:
  explicit TDirectoryLock(const std::string& path) : lock_(os::LockDirectoryOf(path)) {
    if (lock_ == os::kInvalidFileHandle) {
      WriteLogLine(TLogLevel::Warning, "Directory of " + path + " not locked: " +
                                           os::SystemErrorText(os::GetLastError()));
    }
  }
  ~TDirectoryLock() { os::UnlockDirectory(lock_); }
  TDirectoryLock(const TDirectoryLock&) = delete;
  TDirectoryLock& operator=(const TDirectoryLock&) = delete;

 private:
  const os::FileHandle lock_;
};

// The keys a successful run writes into the result status file's section.
constexpr const char* kSuccessKeys[] = {"SendDate", "SendTime", "Receiptstring"};

}  // namespace

TTask::TTask(std::string commandLine, std::string programFileName)
    : parameters_(
          std::make_unique<TTaskParameters>(std::move(commandLine), std::move(programFileName))) {
  try {
    parameters_->ReadParameters();
    if (parameters_->DebugForTests) {
      Application().MessageBox("CommandLine:\r\n" + parameters_->CommandLine + "\r\n" +
                                   "CurrentDir:" + "\r\n" + os::GetCurrentDirectory(),
                               "DebugForTests", MB_SETFOREGROUND | MB_ICONINFORMATION);
    }
    DeriveTransportType();
    SetStatus(TitleText());
    NoteUserHiveNotUsed();
    try {
      parameters_->ValidateParameters(true);
    } catch (const Exception&) {
      // Checked again, and reported, by the steps that need the names.
    }
  } catch (const Exception& error) {
    // Logged here, before the run's last lines; the caller shows it.
    NoteFailure(error);
    parameters_->ResultDescription = lastError_;
    Finish();
    throw;
  } catch (...) {
    Finish();
    throw;
  }
}

TTask::~TTask() { Finish(); }

void TTask::Finish() {
  if (finished_) return;
  finished_ = true;
  SetStatus(TitleText());
  if (os::StopRequested()) {
    WriteLogLine(TLogLevel::Info, "Run stopped on request from outside");
    if (!parameters_->Success) {
      // That line is the outcome's: it is not logged a second time.
      parameters_->ResultDescription = LoadResString(kSRunStopped);
      lastLoggedError_ = parameters_->ResultDescription;
    }
  }
  if (os::RegistryLockTimedOut()) ReportSettingsNotSaved();
  // An unattended run that failed says, after all, why its saved settings were not used.
  if (!userHiveNote_.empty() && !parameters_->Success) ShowInfo(userHiveNote_);
  if (!resultReported_) ReportResultStatus();
  mailTransport_.reset();
  cryptData_.reset();
  WriteLogLine(TLogLevel::Info, "Finished");
}

void TTask::LogError(const std::string& text) {
  WriteLogLine(TLogLevel::Error, text);
  lastLoggedError_ = text;
}

void TTask::NoteFailure(const Exception& error) {
  WriteLogLine(TLogLevel::Error, error.Message());
  lastError_ = TextForUser(error);
  lastLoggedError_ = lastError_;
}

void TTask::SetStatus(const std::string& text) {
  Application().SetTitle(text);
  Application().ProcessMessages();
}

void TTask::DeriveTransportType() { transportType_ = parameters_->UseMapi ? ttMail : ttFile; }

void TTask::RaiseBusy() {
  if (OnBusy) OnBusy();
}

void TTask::RaiseDone(bool prepare, bool success) {
  if (OnDone) OnDone(prepare, success);
}

void TTask::SetFileToSecure(const std::string& fileName) {
  std::string longName;
  try {
    longName = SysGetLongPathName(fileName);
  } catch (const EInOutError& error) {
    // The path helper's own text is for the log; the user reads which questionnaire is gone.
    LogError(error.Message());
    throw EInOutError(Format(LoadResString(kSQuestionnaireNotFound), {fileName}),
                      error.ErrorCode());
  }
  if (cryptData_ && UpperCase(cryptData_->SourceFileName()) != UpperCase(longName)) {
    cryptData_.reset();
  }
  parameters_->SetFileToSecure(longName);
}

void TTask::SetExportFile(const std::string& fileName) {
  parameters_->XportFileToSend = SysMakeLongPathName(fileName);
}

// ---- The steps -----------------------------------------------------------------------------

bool TTask::Validate() {
  lastError_.clear();
  if (parameters_->FileToSecure.empty()) {
    lastError_ = Format(LoadResString(kSParameterNotSpecified) + ".",
                        {TTaskParameters::GetParameterName(piFileToSecure)});
    LogError(lastError_);
    return false;
  }
  RaiseBusy();
  SetStatus(TitleText());
  bool result = false;
  try {
    parameters_->ValidateParameters(false);
    RefuseRunFileClash(KnownExportFile(), rfExport);
    RefuseRunFileClash(parameters_->ResultIniFile, rfResultFile);
    WriteLogLine(TLogLevel::Info, "Validate on task parameters: ok");
    // A holder that already carries a message (or the remains of a failed attempt) is not
    // written to again: the next message gets a fresh one, unless the message is still valid.
    if (!cryptData_ || (cryptDataFilled_ && !StillSecured())) {
      cryptData_.reset();
      cryptData_ = std::make_unique<TCryptData>(*parameters_, KnownExportFile());
      cryptDataFilled_ = false;
      securedFrom_.clear();
    }
    result = true;
  } catch (const Exception& error) {
    NoteFailure(error);
  }
  parameters_->ResultDescription = lastError_;
  RaiseDone(true, result);
  return result;
}

std::string TTask::KnownExportFile() const {
  // Without a dialog the export cannot change between the securing and the saving.
  const bool known = transportType_ == ttFile && parameters_->UnattendedExec;
  return known ? parameters_->XportFileToSend : std::string();
}

std::unique_ptr<TInputBufferedFileStream> TTask::OpenForReading(const std::string& fileName,
                                                                TFileShareMode share,
                                                                int32_t bufferSize) {
  try {
    return std::make_unique<TInputBufferedFileStream>(fileName, famRead, share, bufferSize);
  } catch (const EFOpenError& error) {
    const uint32_t code = os::GetLastError();
    throw Exception(error.Message(),
                    Format(LoadResString(kSFileNotUsable), {fileName, FileErrorReason(code)}));
  }
}

void TTask::SecureIntoHolder() {
  TTaskParameters& p = *parameters_;
  TStream& output = *cryptData_->Stream();
  cryptDataFilled_ = true;
  securedFrom_.clear();
  std::string transActId;
  {
    const std::unique_ptr<TInputBufferedFileStream> opened =
        OpenForReading(p.FileToSecure, fsmExclusive, kQuestionnaireBufferSize);
    TInputBufferedFileStream& input = *opened;
    p.Seed3 = TTaskParameters::NewSeed();
    // The converter reads and writes through counting streams, which also stop it on request.
    TProgressStream countedInput(input, *progress_);
    TProgressStream countedOutput(output, *progress_);
    TSekudocConvertor convertor(countedInput, countedOutput, p.Seed1, p.Seed2, p.Seed3);
    convertor.DebugForTests = p.DebugForTests;
    convertor.IdRespondent = p.IdRespondent;
    convertor.SurveyID = p.TargetProcess;
    convertor.Recipient = p.AddressRecipient;
    convertor.SrcDataVersion = p.VersionData;
    convertor.SrcDataFormat = p.OrgDataFormat;
    if (!p.KeyFile.empty()) {
      // The key reader takes the file a byte at a time: it reads through the read-ahead.
      const std::unique_ptr<TInputBufferedFileStream> keyStream =
          OpenForReading(p.KeyFile, fsmDenyWrite, kKeyFileBufferSize);
      try {
        convertor.LoadPublicKey(keyStream.get());
      } catch (const Exception& error) {
        // The key reader's own text is for the log; the user learns what the file is not.
        throw Exception(error.Message(), Format(LoadResString(kSFileNotUsable),
                                                {p.KeyFile, LoadResString(kSNotAnOfficeKey)}));
      }
    }

    const std::string source = SecuredMessageSource();
    const TSourceInfo before = ReadSourceInfo(p.FileToSecure);
    progress_->SetInputSize(before.size);
    convertor.SrcDataSize = static_cast<int32_t>(static_cast<uint32_t>(before.size));
    convertor.SrcDataCreatedUTC = before.created;
    convertor.SrcDataChangedUTC = before.changed;
    convertor.SrcDataDescription = SysGetLongPathName(p.FileToSecure);
    RunConversion(convertor);
    if (!(ReadSourceInfo(p.FileToSecure) == before)) {
      throw Exception(Format(LoadResString(kSQuestionnaireChanged), {p.FileToSecure}));
    }
    transActId = convertor.TransActID;
    securedFrom_ = source;
  }
  if (transActId.size() < 2) throw Exception("No transaction identifier available");
  p.MessageNumber = transActId.substr(1, transActId.size() - 2);
  static constexpr char kClosingZeros[2] = {0, 0};
  output.WriteBuffer(kClosingZeros, sizeof kClosingZeros);
}

void TTask::RunConversion(TSekudocConvertor& convertor) {
  TConvertThread thread(convertor);
  thread.Start();
  TApplication& application = Application();
  int shown = -1;
  try {
    while (application.MsgWaitForThread(thread, kProgressSliceMilliseconds) !=
           TWaitResult::kThreadEnded) {
      if (os::StopRequested()) progress_->Cancel();
      application.ProcessMessages();
      ShowProgress(shown);
    }
  } catch (...) {
    // A failing message handler stops the conversion too; the converter must not outlive it.
    progress_->Cancel();
    thread.WaitFor();
    throw;
  }
  thread.WaitFor();
  if (const std::exception_ptr error = thread.FatalException()) std::rethrow_exception(error);
}

void TTask::ShowProgress(int& shown) {
  const int percent = progress_->Percent();
  if (percent == shown) return;
  shown = percent;
  Application().SetTitle(Format(LoadResString(kSSecuringProgress), {percent}));
  if (OnProgress) OnProgress(percent);
}

void TTask::CancelSecure() {
  if (progress_) progress_->Cancel();
}

std::string TTask::SecuredMessageSource() const {
  const TTaskParameters& p = *parameters_;
  std::string source;
  const auto add = [&source](const std::string& part) {
    source += part;
    source += '\0';
  };
  const auto addFile = [&](const std::string& fileName) {
    const std::optional<TSourceInfo> info = FindSourceInfo(fileName);
    if (!info) return false;
    add(fileName);
    add(std::to_string(info->size) + ":" + std::to_string(info->created) + ":" +
        std::to_string(info->changed));
    return true;
  };
  if (!addFile(p.FileToSecure)) return {};
  if (!p.KeyFile.empty() && !addFile(p.KeyFile)) return {};
  for (const std::string* parameter : {&p.IdRespondent, &p.TargetProcess, &p.AddressRecipient,
                                       &p.VersionData, &p.OrgDataFormat, &p.KeyFile}) {
    add(*parameter);
  }
  add(p.DebugForTests ? "1" : "0");
  return source;
}

bool TTask::StillSecured() const {
  return cryptData_ && cryptData_->Stream() != nullptr && cryptDataFilled_ &&
         !securedFrom_.empty() && securedFrom_ == SecuredMessageSource();
}

bool TTask::Secure() {
  lastError_.clear();
  if (!cryptData_ || cryptData_->Stream() == nullptr) return false;
  secureCancelled_ = false;
  progress_ = std::make_unique<TSecureProgress>();
  RaiseBusy();
  SetStatus(LoadResString(kSSecuring));
  bool result = false;
  if (StillSecured()) {
    // The save dialog was cancelled, say, and nothing the message depends on has changed.
    WriteLogLine(TLogLevel::Info, "Secured message still valid: " + parameters_->MessageNumber);
    result = true;
  } else {
    try {
      SecureIntoHolder();
      result = true;
    } catch (const Exception& error) {
      secureCancelled_ = progress_->Cancelled();
      if (secureCancelled_) {
        lastError_ = LoadResString(kSSecureCancelled);
        WriteLogLine(TLogLevel::Info, os::StopRequested() ? "Securing stopped on request"
                                                          : "Securing cancelled by user");
      } else {
        NoteFailure(error);
      }
      // What a failed attempt left in the holder is never sent.
      cryptData_.reset();
      securedFrom_.clear();
    }
  }
  progress_.reset();
  parameters_->ResultDescription = lastError_;
  SetStatus(LoadResString(result ? kSSecured : kSNotSecured));
  RaiseDone(true, result);
  return result;
}

bool TTask::Configure() {
  SetStatus(TitleText());
  const bool confirmed = parameters_->ExecuteConfigDialog();
  WriteLogLine(TLogLevel::Info,
               confirmed ? "Config Dialog result activated" : "Config Dialog cancelled by user");
  DeriveTransportType();
  return confirmed;
}

bool TTask::PrepareMailTransport() {
  TTaskParameters& p = *parameters_;
  p.ValidateParameters(true);
  mailTransport_ = std::make_unique<TMailTransport>(p.KeepBodyInAttachment);
  if (p.EMailProvider.empty()) p.EMailProvider = mailTransport_->DefaultProviderName();
  if (p.EMailProvider.empty()) throw Exception(LoadResString(kSNoMailProgram));
  mailTransport_->SetAttachmentName(LoadResString(kSDefaultFileName));
  mailTransport_->SetRecipient(p.AddressRecipient);
  // Without a subject of its own the mail is named after this attempt's message number; the
  // parameter stays empty, so that a later attempt is named after its own number.
  mailTransport_->SetSubject(p.Subject.empty() ? p.MessageNumber : p.Subject);
  mailTransport_->SetParentWindow(p.GetParentWindow());
  mailTransport_->SetNoteText(Format(TCryptData::MailIntroText(), {p.AddressRecipient}));
  mailTransport_->SetProfileName(p.ProfileName);
  mailTransport_->SetAddressHandling(p.AddressHandling);
  if (!mailTransport_->SelectProvider(p.EMailProvider)) {
    lastError_ = "No Mail transport selected";
    return false;
  }
  if (!cryptData_ || cryptData_->Stream() == nullptr) {
    lastError_ = "No TextToSend available";
    return false;
  }
  lastError_.clear();
  return true;
}

// What each role is called in the log.
constexpr const char* kRunFileRoleLogNames[] = {"questionnaire", "export",   "result status file",
                                                "log file",      "key file", "parameter INI file",
                                                "user hive"};

// The role's name for the user: one of the "|"-separated names of the roles' text.
std::string RunFileRoleName(int role) {
  return LoadResStringPart(kSRunFileRoles, static_cast<size_t>(role));
}

// A file the run writes (`role`) that is also another file of the run would overwrite it, or
// be overwritten by it: refused, by any name or link, before anything is written.
void TTask::RefuseRunFileClash(const std::string& fileName, TRunFileRole role) {
  if (fileName.empty()) return;
  const TTaskParameters& p = *parameters_;
  const std::pair<const std::string*, TRunFileRole> others[] = {
      {&p.FileToSecure, rfQuestionnaire},
      {&p.XportFileToSend, rfExport},
      {&p.ResultIniFile, rfResultFile},
      {&p.LogFile, rfLog},
      {&p.KeyFile, rfKeyFile},
      {&p.CommandIniFile, rfParameterFile}};
  const std::string hive = os::RegistryHivePath(os::RegistryHive::kCurrentUser);
  const auto refuse = [&](TRunFileRole other) {
    const std::string logText = "File " + fileName + " refused as the " +
                                kRunFileRoleLogNames[role] + ": it is also the " +
                                kRunFileRoleLogNames[other];
    if (role == rfExport && other == rfQuestionnaire) {
      throw Exception(logText, Format(LoadResString(kSExportIsQuestionnaire), {fileName}));
    }
    throw Exception(logText, Format(LoadResString(kSRunFileClash),
                                    {fileName, RunFileRoleName(other), RunFileRoleName(role)}));
  };
  for (const auto& [other, otherRole] : others) {
    // In mail mode no export is written.
    if (otherRole == rfExport && transportType_ != ttFile) continue;
    if (otherRole != role && !other->empty() && os::SameFile(fileName, *other)) refuse(otherRole);
  }
  if (!hive.empty() && os::SameFile(fileName, hive)) refuse(rfSettings);
}

bool TTask::PrepareFileTransport() {
  TTaskParameters& p = *parameters_;
  p.ValidateParameters(true);
  if (!cryptData_ || cryptData_->Stream() == nullptr) throw Exception("No TextToSend available");
  if (!p.XportFileToSend.empty()) SetExportFile(p.XportFileToSend);
  if (p.UnattendedExec) {
    p.ValidateParameters(true);
    RefuseRunFileClash(p.XportFileToSend, rfExport);
    lastError_.clear();
    return true;
  }
  if (!saveDialog_) {
    saveDialog_.emplace();
    saveDialog_->defaultExt = "txt";
    saveDialog_->filter = LoadResString(kSSaveDialogFilter);
    saveDialog_->filterIndex = 1;
    saveDialog_->title = LoadResString(kSSaveDialogTitle);
    saveDialog_->options = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                           OFN_CREATEPROMPT | OFN_SHAREAWARE | OFN_NOREADONLYRETURN |
                           OFN_NODEREFERENCELINKS;
  }
  Application().ProcessMessages();
  saveDialog_->initialDir = p.GetSaveDirectory();
  saveDialog_->fileName = GetExportFile();
  if (!Application().ExecuteSaveDialog(*saveDialog_)) {
    SetStatus(TitleText());
    lastError_ = LoadResString(kSSaveCancelled);
    return false;
  }
  if (saveDialog_->fileName.empty()) return false;
  SetExportFile(saveDialog_->fileName);
  p.ValidateParameters(true);
  RefuseRunFileClash(p.XportFileToSend, rfExport);
  lastError_.clear();
  return true;
}

bool TTask::CanTransport() {
  lastError_.clear();
  sentFileName_.clear();
  DeriveTransportType();
  RaiseBusy();
  SetStatus(TitleText());
  lastError_ = LoadResString(kSProblemOccurred);
  bool result = false;
  try {
    CheckResultFile();
    result = transportType_ == ttMail ? PrepareMailTransport() : PrepareFileTransport();
  } catch (const Exception& error) {
    NoteFailure(error);
    result = false;
  }
  parameters_->ResultDescription = lastError_;
  RaiseDone(false, result);
  return result;
}

bool TTask::SendMail() {
  transportName_ = mailTransport_->SelectedReportName();
  bool result = false;
  try {
    WriteLogLine(TLogLevel::Info, "Starting MailTransport.SendFile on provider " + transportName_);
    if (!mailTransport_->SendFile(cryptData_->TempFileName())) {
      throw Exception(mailTransport_->ResultText());
    }
    sentFileName_ = mailTransport_->AttachmentLongPath();
    attachmentUnconfirmed_ = !mailTransport_->AttachmentConfirmed();
    const std::string success = "Success: " + mailTransport_->ResultText() + ": " +
                                parameters_->MessageNumber + " via " +
                                mailTransport_->SelectedName();
    if (attachmentUnconfirmed_) {
      WriteLogLine(TLogLevel::Warning, success +
                                           ", attachment not confirmed by the mail program: "
                                           "check that the mail holds " +
                                           sentFileName_);
    } else {
      WriteLogLine(TLogLevel::Info, success);
    }
    result = true;
  } catch (const Exception& error) {
    NoteFailure(error);
  }
  mailTransport_.reset();
  return result;
}

bool TTask::SaveFile() {
  transportName_ = "File SaveAs";
  if (cryptData_->SaveAs(parameters_->XportFileToSend)) {
    WriteLogLine(TLogLevel::Info, "SaveAs result ok");
    lastError_.clear();
    return true;
  }
  const uint32_t code = os::GetLastError();
  // The user reads the reason in words of the program's language.
  NoteFailure(Exception("SaveAs failed: " + os::SystemErrorText(code),
                        Format(LoadResString(kSFileNotWritable),
                               {parameters_->XportFileToSend, FileErrorReason(code)})));
  return false;
}

bool TTask::ExecuteTransport() {
  lastError_ = "TTask.ExecuteTransport failed";
  RaiseBusy();
  sentFileName_.clear();
  attachmentUnconfirmed_ = false;
  SetStatus(LoadResString(kSSending));
  bool result = false;
  std::optional<TDirectoryLock> outputLock;
  try {
    if (cryptData_ == nullptr || cryptData_->Stream() == nullptr) {
      throw Exception("No TextToSend available");
    }
    cryptData_->FlushStream();
    if (transportType_ == ttMail) {
      if (mailTransport_) {
        result = SendMail();
      } else {
        lastError_ = "No Mail transport selected";
        LogError(lastError_);
        transportName_ = lastError_;
      }
    } else {
      // Runs that share the export and the result file put them in place one run after the
      // other, so that the receipt beside an export is that export's.
      outputLock.emplace(parameters_->XportFileToSend);
      result = SaveFile();
    }
  } catch (const Exception& error) {
    NoteFailure(error);
  }
  mailTransport_.reset();
  cryptData_.reset();
  parameters_->Success = result;
  parameters_->ResultDescription = lastError_;
  // What was handed over or saved is reported at once, while the export is still this run's.
  if (result) ReportResultStatus();
  outputLock.reset();
  SetStatus(LoadResString(result ? kSSent : kSNotSent));
  RaiseDone(false, parameters_->Success);
  return result;
}

// ---- The whole run -------------------------------------------------------------------------

std::string TTask::ClosingMessage() const {
  const TTaskParameters& p = *parameters_;
  const std::string number = Format(LoadResString(kSMessageNumberThanks), {p.MessageNumber});
  switch (transportType_) {
    case ttMail: {
      std::string check;
      if (attachmentUnconfirmed_) {
        const std::string name =
            sentFileName_.substr(sentFileName_.find_last_of(os::kPathDelimiters) + 1);
        check = Format(LoadResString(kSCheckAttachment), {name, sentFileName_});
      }
      return Format(LoadResString(kSMailOffered), {transportName_}) + check +
             LoadResString(kSCheckMailSent) + number;
    }
    case ttFile:
      return Format(LoadResString(kSSavedAs), {p.XportFileToSend}) +
             Format(LoadResString(kSMailFileYourself), {p.AddressRecipient}) + number;
  }
  return "Internal error: unknown TransportType";
}

std::string TTask::FailureMessage() const {
  switch (transportType_) {
    case ttMail:
      // The way on that needs no mail program: saving the file and mailing it by hand.
      return lastError_ + " " + Format(LoadResString(kSMailNotProcessed), {transportName_}) +
             LoadResString(kSMailTryManual);
    case ttFile: {
      // The possible causes are general; the system's own reason (a full disk, a full temporary
      // directory, a read-only target) follows them, so that the user can act on it.
      const std::string text = Format(LoadResString(kSCannotSave), {parameters_->XportFileToSend});
      return lastError_.empty() ? text : text + "\r\n\r\n" + lastError_;
    }
  }
  return "internal error";
}

bool TTask::SecureAndSend() {
  SetStatus(TitleText());
  if (!Validate() || !Secure()) {
    // A securing the user stopped needs no message.
    if (!secureCancelled_) ShowLastError();
    return false;
  }
  bool result = false;
  if (!CanTransport()) {
    ShowLastError();
  } else {
    result = ExecuteTransport();
    Application().ProcessMessages();
    if (result) {
      if (!parameters_->UnattendedExec) ShowInfo(ClosingMessage());
    } else {
      ShowInfo(FailureMessage());
    }
  }
  SetStatus(TitleText());
  return result;
}

// ---- The result status file ----------------------------------------------------------------

void TTask::CheckResultFile() {
  const std::string& fileName = parameters_->ResultIniFile;
  if (fileName.empty()) return;
  TIniText text;
  std::string probe;
  if (LoadIniText(fileName, text) && os::CreateFileBeside(fileName, probe)) {
    os::DeleteFile(probe);
    return;
  }
  const uint32_t code = os::GetLastError();
  throw Exception("Result status file " + fileName + " not writable: " + os::SystemErrorText(code),
                  Format(LoadResString(kSFileNotWritable), {fileName, FileErrorReason(code)}));
}

bool TTask::ChangeResultFile(const std::function<void(TCustomIniFile&)>& change, bool show) {
  const std::string& fileName = parameters_->ResultIniFile;
  if (fileName.empty()) return true;
  TIniText text;
  if (LoadIniText(fileName, text)) {
    change(text);
    if (os::WriteFileAtomically(fileName, text.Text())) return true;
  }
  const uint32_t code = os::GetLastError();
  // A run refused over this very file has logged that once; its outcome that cannot be written
  // there is no event of its own.
  if (!show && parameters_->ResultDescription.find(fileName) != std::string::npos) return false;
  WriteLogLine(TLogLevel::Error,
               "Result status file " + fileName + " not written: " + os::SystemErrorText(code));
  if (show) ShowInfo(Format(LoadResString(kSFileNotWritable), {fileName, FileErrorReason(code)}));
  return false;
}

bool TTask::ReportResultStatus() {
  if (!parameters_) {
    LogError("cannot report resultstatus");
    return false;
  }
  TTaskParameters& p = *parameters_;
  if (p.Success) {
    resultReported_ = true;
    const os::SystemTime now = os::GetLocalTime();
    const bool written = ChangeResultFile(
        [&](TCustomIniFile& ini) {
          ini.WriteString(kStatusSection, "Canceled", "0");
          if (ini.ReadString(kStatusSection, "SendDate", "").empty()) {
            ini.WriteString(kStatusSection, "SendDate", FormatDateTime("ddmmyyyy", now));
          }
          if (ini.ReadString(kStatusSection, "SendTime", "").empty()) {
            ini.WriteString(kStatusSection, "SendTime", FormatDateTime("hhnnss", now));
          }
          ini.WriteString(kStatusSection, "Receiptstring",
                          p.MessageNumber.substr(0, kMaxReceiptLength));
        },
        true);
    // The questionnaire was handed over or saved: the run succeeded, and the calling program
    // must not send it again; the failure to report it has been logged and shown.
    return written;
  }
  // A receipt of an earlier run must never stand beside this run's Canceled=1. The failure was
  // shown already (or chosen by the user), and the exit code says it: a file that cannot take
  // the outcome is logged, not shown in a second box.
  ChangeResultFile(
      [](TCustomIniFile& ini) {
        ini.WriteString(kStatusSection, "Canceled", "1");
        for (const char* key : kSuccessKeys) ini.DeleteKey(kStatusSection, key);
      },
      false);
  Application().ProcessMessages();
  // The outcome, unless the step that failed has logged that very text already.
  if (p.ResultDescription != lastLoggedError_) LogError(p.ResultDescription);
  return false;
}

void TTask::NoteUserHiveNotUsed() {
  const uint32_t code = os::UserHiveRefusal();
  if (code == os::kErrorSuccess) return;
  const std::string hive = os::RegistryHivePath(os::RegistryHive::kCurrentUser);
  WriteLogLine(TLogLevel::Error,
               "User hive " + hive + " not used, the defaults apply: " + os::SystemErrorText(code));
  const std::string note = Format(LoadResString(kSUserHiveNotUsed), {hive, FileErrorReason(code)});
  // Shown at once to a person; an unattended run shows it only should it fail.
  if (parameters_->UnattendedExec) {
    userHiveNote_ = note;
  } else {
    ShowInfo(note);
  }
}

void TTask::ReportSettingsNotSaved() {
  const std::string hive = os::RegistryHivePath(os::RegistryHive::kCurrentUser);
  WriteLogLine(TLogLevel::Error,
               "Settings not saved: " + hive + " stayed locked by another process");
  // The job itself went on; an unattended success still shows no window.
  if (parameters_->UnattendedExec && parameters_->Success) return;
  ShowInfo(Format(LoadResString(kSSettingsNotSaved), {hive, FileErrorReason(os::kErrorTimeout)}));
}

// ---- Messages to the user ------------------------------------------------------------------

void TTask::ShowInfo(const std::string& text) {
  // A run stopped from outside ends without waiting for anyone to read a box.
  if (os::StopRequested()) {
    WriteLogLine(TLogLevel::Info, "Message not shown, the run is stopping: " + text);
    return;
  }
  Application().BringToFront();
  Application().ProcessMessages();
  Application().MessageBox(text, Application().Title(), MB_SETFOREGROUND | MB_ICONINFORMATION);
}

}  // namespace sekuvo
