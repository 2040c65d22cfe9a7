// The Base64 output stage: Base64 text (the basic alphabet of RFC 4648 with "=" padding) of the
// bytes pushed into it, cut into lines of a fixed length, written to the target stream.
//
// Lines hold exactly LineLength characters (a multiple of 4, at most 72), each followed by an
// optional space and CR LF; after every BlankLineEvery-th full line an empty line is written.
// Finishing writes the closing line: the rest of the text (possibly nothing) and CR LF, so the
// text always ends with CR LF and an input that fills its last line exactly (or an empty
// input) ends with an empty line. The layout depends only on the bytes, never on how they were
// split into writes. The settings are made by the owner before the first byte is written.
//
// The target is borrowed. A target that takes fewer bytes than a line raises EWriteError.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "securedoc/FltrStrm.h"

namespace sekuvo {

class TBase64EncodedOutput final : public TOutputBuffer {
 public:
  static constexpr int32_t kCapacity = 15200;
  static constexpr int32_t kMaxLineLength = 72;

  explicit TBase64EncodedOutput(TStream& target);
  ~TBase64EncodedOutput() override;

  // n clipped to 4..72, then rounded down to a multiple of 4 (70 gives 68, 100 gives 72).
  void SetLineLength(int32_t n);
  int32_t LineLength() const { return lineLength_; }

  // When true every line break is preceded by one space.
  void SetSpaceBeforeBreak(bool value) { spaceBeforeBreak_ = value; }
  bool SpaceBeforeBreak() const { return spaceBeforeBreak_; }

  // n > 0: an empty line follows every n-th full line; 0: never.
  void SetBlankLineEvery(int32_t n);
  int32_t BlankLineEvery() const { return blankLineEvery_; }

  // Lines written so far, the closing line included, empty lines not.
  int32_t LineCount() const { return lineCount_; }

 protected:
  int32_t ProcessData(uint8_t* data, int32_t count) override;
  int32_t ProcessTrailer(uint8_t* data, int32_t count) override;

 private:
  void AppendGroups(const uint8_t* data, int32_t groups);
  void AppendFinalGroup(const uint8_t* rest, int32_t left);
  void ReserveText(size_t chars);
  void EndLineIfFull();
  void AppendLineBreak();
  void WriteCompleteLines();
  void EndText();

  int32_t lineLength_ = kMaxLineLength;
  bool spaceBeforeBreak_ = false;
  int32_t blankLineEvery_ = 0;
  int32_t lineCount_ = 0;
  int32_t nextBlankLine_ = 0;  // the line count after which the next empty line is due
  // The text of the current pass: its complete lines, then the encoded characters of the line
  // not yet complete (the pending text, lineFill_ characters), which stay when the complete
  // lines are written and are continued by the next pass.
  std::vector<char> text_;
  size_t textEnd_ = 0;
  int32_t lineFill_ = 0;
};

}  // namespace sekuvo
