#include "task/SKVData.h"

#include "os/Errors.h"
#include "os/Files.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "task/SKVLog.h"
#include "task/SKVParms.h"

namespace sekuvo {

namespace {

// The stream the message is built in: beside the export when there is one and its directory
// takes a new file, else in the private temporary directory.
std::unique_ptr<TTemporaryFileStream> NewMessageStream(const std::string& exportFile) {
  if (!exportFile.empty()) {
    try {
      return std::make_unique<TReplacementFileStream>(exportFile);
    } catch (const EFCreateError& error) {
      WriteLogLine(TLogLevel::Info,
                   "Secured message built in the temporary directory: " + error.Message());
    }
  }
  return std::make_unique<TTemporaryFileStream>("SKV");
}

}  // namespace

TCryptData::TCryptData(const TTaskParameters& parameters, const std::string& exportFile)
    : stream_(NewMessageStream(exportFile)), sourceFileName_(parameters.FileToSecure) {
  // Only the first text passes through Format, which fills in the recipient; the second is
  // appended as it stands.
  const std::string explanation =
      Format(LoadResString(kSExplanationStart), {parameters.AddressRecipient}) +
      LoadResString(kSExplanationRest);
  stream_->WriteBuffer(explanation.data(), static_cast<int32_t>(explanation.size()));
  stream_->Flush();
}

TCryptData::~TCryptData() { ReleaseStream(); }

std::string TCryptData::TempFileName() const { return stream_ ? stream_->ReadablePath() : ""; }

void TCryptData::FlushStream() {
  if (stream_) stream_->Flush();
}

bool TCryptData::SaveAs(const std::string& exportFile) {
  if (!stream_) {
    os::SetLastError(os::kErrorInvalidHandle);
    return false;
  }
  stream_->Flush();
  auto* beside = dynamic_cast<TReplacementFileStream*>(stream_.get());
  if (beside != nullptr && beside->Target() == exportFile) return beside->PutInPlace();
  // Otherwise (the user chose another name, say) it is copied, also from a file without a name.
  const std::string source = stream_->ReadablePath();
  return !source.empty() && os::CopyFile(source, exportFile, false);
}

void TCryptData::ReleaseStream() { stream_.reset(); }

std::string TCryptData::MailIntroText() {
  return LoadResString(kSExplanationStart) + LoadResString(kSExplanationRest);
}

}  // namespace sekuvo
