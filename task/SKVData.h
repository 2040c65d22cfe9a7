// The holder of one attempt's secured message: a temporary file that starts with a short Dutch
// explanation for the human reader, to which the converter appends the secure document and the
// task two zero bytes.
//
// The task creates a holder when it validates, lets the converter fill it, and hands its file to
// the mail program or copies it to the save target; releasing the stream deletes the file. The
// holder owns its stream and borrows the parameter set. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "securedoc/FileStrm.h"

namespace sekuvo {

class TTaskParameters;

class TCryptData {
 public:
  // Takes the questionnaire and the recipient from `parameters`. Creates the temporary file, writes
  // the explanation and flushes it; EFCreateError when no temporary file can be made, EInOutError
  // when the explanation cannot be written.
  explicit TCryptData(const TTaskParameters& parameters);
  ~TCryptData();
  TCryptData(const TCryptData&) = delete;
  TCryptData& operator=(const TCryptData&) = delete;

  // The message being built; null once released.
  TTemporaryFileStream* Stream() const { return stream_.get(); }
  // The questionnaire this holder was made for.
  const std::string& SourceFileName() const { return sourceFileName_; }
  // The temporary file's full path; empty once released.
  std::string TempFileName() const;
  void FlushStream();
  // Frees the stream and so deletes its file.
  void ReleaseStream();

  // The two explanation texts joined, unformatted; also the mail's body text.
  static std::string MailIntroText();

 private:
  std::unique_ptr<TTemporaryFileStream> stream_;
  std::string sourceFileName_;
};

}  // namespace sekuvo
