// The reading side of the secured message's frame, in bounded stages that take the file as it
// arrives, piece by piece, so that a receiver never holds more than a line of it:
//
//   TLineSplitter    cuts bytes into lines (at LF, a CR before it dropped; or at CR LF only);
//   TBase64Decoder   strict Base64 (RFC 4648, "=" padding only at the very end, zero bits
//                    below the last byte), decoding as the text comes;
//   TBase64LineReader the program's Base64 line layout: full lines of L characters, an empty
//                    line after every 100th, then the closing line of 0 to L - 1 characters;
//   TFrameReader     the two boundary lines around the outer layer (lines of 64): hands on the
//                    secure document's bytes as they are decoded.
//
// The lines outside the outer layer (and the outer layer's own) may end in LF or CR LF, since
// mail programs may change the line breaks of a text attachment; the explanation before the
// frame and whatever follows it are not covered by any check and are skipped without being
// kept. The exact inverse of what the Base64 output stage and the converter write. Any
// deviation raises EFrame saying what is wrong. Every class belongs to one thread at a time;
// decoded bytes pass through a scratch block that is wiped when the stage goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/Exception.h"

namespace sekuvo {

class EFrame : public Exception {
  using Exception::Exception;
};

// Where decoded bytes go; the block is valid during the call only.
using TBytesSink = std::function<void(const uint8_t* data, size_t size)>;

class TLineSplitter {
 public:
  // Lines longer than `mostBytes` are delivered cut to that length, marked as cut. With
  // `crLfOnly` a line ends only at CR LF (a lone CR or LF belongs to the line).
  TLineSplitter(size_t mostBytes, bool crLfOnly) : mostBytes_(mostBytes), crLfOnly_(crLfOnly) {}

  // Calls `line(text, cut)` for every line completed by `data`, in order.
  template <typename F>
  void Feed(std::string_view data, F&& line);
  // True when a line has begun and not yet ended.
  bool Pending() const { return started_; }

 private:
  const size_t mostBytes_;
  const bool crLfOnly_;
  // Where the next line break of `data` is, or npos.
  size_t LineEnd(std::string_view data) const;
  // Keeps the begun line's bytes (as many as can matter).
  void Hold(std::string_view piece);
  static std::string_view WithoutCr(std::string_view text) {
    return text.ends_with('\r') ? text.substr(0, text.size() - 1) : text;
  }

  std::string held_;  // the begun line, at most mostBytes_ + 1 bytes
  char last_ = 0;     // the begun line's last byte, also when it was cut
  bool started_ = false;
  bool cut_ = false;
};

class TBase64Decoder {
 public:
  explicit TBase64Decoder(TBytesSink sink) : sink_(std::move(sink)) {}
  ~TBase64Decoder();
  TBase64Decoder(const TBase64Decoder&) = delete;
  TBase64Decoder& operator=(const TBase64Decoder&) = delete;

  // False when the text can no longer be strict Base64. Decoded bytes may wait in the
  // decoder until a block of them is full or the text ends.
  [[nodiscard]] bool Feed(std::string_view text);
  // The end of the text: the last bytes are handed on; false when it is not strict Base64 as a
  // whole.
  [[nodiscard]] bool Finish();

 private:
  bool DecodeGroups(const char* text, size_t groups);
  // Hands the bytes gathered in the scratch block to the sink.
  void HandOn();

  TBytesSink sink_;
  std::array<char, 4> group_{};
  size_t held_ = 0;  // characters of an unfinished group, or a whole one ending in padding
  static constexpr size_t kScratchBytes = 3072;
  // Room beyond the block: three bytes are stored as a word of four, twelve as sixteen.
  std::array<uint8_t, kScratchBytes + 4> scratch_{};
  size_t filled_ = 0;  // decoded bytes in scratch_, not yet handed on
};

class TBase64LineReader {
 public:
  // Lines of `lineLength` characters; `where` names the layer in messages.
  TBase64LineReader(size_t lineLength, std::string where, TBytesSink sink);

  // Takes the next line of the layer (`cut`: longer than the splitter keeps). Returns true
  // when it was the closing line: the layer is complete and decoded, and no line may follow.
  bool Line(std::string_view line, bool cut);

 private:
  [[noreturn]] void Refuse(const std::string& what) const;

  const size_t lineLength_;
  const std::string where_;
  TBase64Decoder decoder_;
  size_t lines_ = 0;  // lines taken, empty ones included
  size_t fullLines_ = 0;
  bool blankDue_ = false;  // after every 100th full line
  bool closed_ = false;
};

class TFrameReader {
 public:
  // The longest line kept outside the outer layer; longer ones cannot be a boundary line.
  static constexpr size_t kMostLineBytes = 4096;

  // `document` receives the secure document's bytes, outer Base64 decoded, as they come.
  explicit TFrameReader(TBytesSink document);

  void Feed(std::string_view data);
  // The end of the file: EFrame unless both boundary lines and the layer between were there.
  void Finish();
  // True once the opening boundary line has been seen.
  bool Opened() const { return state_ != TState::kExplanation; }

 private:
  enum class TState { kExplanation, kOpened, kBody, kBodyEnded, kClosing, kAfter };
  void Line(std::string_view line, bool cut);

  TLineSplitter lines_;
  TBase64LineReader body_;
  TState state_ = TState::kExplanation;
};

template <typename F>
void TLineSplitter::Feed(std::string_view data, F&& line) {
  while (!data.empty()) {
    const size_t end = LineEnd(data);
    if (end == std::string_view::npos) {
      Hold(data);
      return;
    }
    const std::string_view piece = data.substr(0, end);
    data.remove_prefix(end + 1);
    if (!started_) {
      // The whole line is in `data`: handed on from there, without a copy.
      const std::string_view text = WithoutCr(piece);
      line(text.substr(0, std::min(text.size(), mostBytes_)), text.size() > mostBytes_);
      continue;
    }
    Hold(piece);
    const std::string_view text = WithoutCr(held_);
    line(text.substr(0, std::min(text.size(), mostBytes_)), cut_ || text.size() > mostBytes_);
    held_.clear();
    started_ = cut_ = false;
  }
}

}  // namespace sekuvo
