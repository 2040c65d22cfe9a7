// The holder of one attempt's secured message: a temporary file (one without a name where the
// system offers such files, so that a killed run leaves none) that starts with a short Dutch
// explanation for the human reader, to which the converter appends the secure document and the
// task two zero bytes.
//
// The task creates a holder when it validates, lets the converter fill it, and hands its file to
// the mail program or saves it as the export; releasing the stream deletes the file. The holder
// owns its stream and borrows the parameter set. User-interface thread only.
//
// When the export is known before the securing (file mode without a dialog), the message is
// built in the export's own directory, without a name or under a hidden one, and becomes the
// export by a rename at the end, so that no copy of the whole message follows the securing. A
// directory that takes no new file gets the message built in the private temporary directory and
// copied, as otherwise.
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
  // `exportFile`, when not empty: the file the message will be saved as.
  explicit TCryptData(const TTaskParameters& parameters, const std::string& exportFile = {});
  ~TCryptData();
  TCryptData(const TCryptData&) = delete;
  TCryptData& operator=(const TCryptData&) = delete;

  // The message being built; null once released.
  TTemporaryFileStream* Stream() const { return stream_.get(); }
  // The questionnaire this holder was made for.
  const std::string& SourceFileName() const { return sourceFileName_; }
  // A path that reads the message's file while the holder keeps it (a file made without a name
  // is given one now, removed with the holder); empty once released or when no name can be
  // given.
  std::string TempFileName() const;
  void FlushStream();
  // Saves the complete message as `exportFile`, replacing an existing file whole or not at all,
  // on the disk when this returns true: a rename when the message was built beside that export,
  // else a copy. False with the system's last error set; EInOutError when the waiting bytes
  // cannot be written. The holder is to be released afterwards either way.
  bool SaveAs(const std::string& exportFile);
  // Frees the stream and so deletes its file.
  void ReleaseStream();

  // The two explanation texts joined, unformatted; also the mail's body text.
  static std::string MailIntroText();

 private:
  std::unique_ptr<TTemporaryFileStream> stream_;
  std::string sourceFileName_;
};

}  // namespace sekuvo
