#include "task/SKVData.h"

#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "task/SKVParms.h"

namespace sekuvo {

TCryptData::TCryptData(const TTaskParameters& parameters)
    : stream_(std::make_unique<TTemporaryFileStream>("SKV")),
      sourceFileName_(parameters.FileToSecure) {
  const std::string explanation =
      Format(LoadResString(kSExplanationStart), {parameters.AddressRecipient}) +
      LoadResString(kSExplanationRest);
  stream_->WriteBuffer(explanation.data(), static_cast<int32_t>(explanation.size()));
  stream_->Flush();
}

TCryptData::~TCryptData() { ReleaseStream(); }

std::string TCryptData::TempFileName() const { return stream_ ? stream_->FileName() : ""; }

void TCryptData::FlushStream() {
  if (stream_) stream_->Flush();
}

void TCryptData::ReleaseStream() { stream_.reset(); }

std::string TCryptData::MailIntroText() {
  return LoadResString(kSExplanationStart) + LoadResString(kSExplanationRest);
}

}  // namespace sekuvo
