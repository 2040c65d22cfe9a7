#include "securedoc/Ba64Filt.h"

#include <algorithm>

namespace sekuvo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kLineBreak[] = "\r\n";

// Writes the 4 characters of the group b0 b1 b2 to `out`.
void EncodeGroup(uint8_t b0, uint8_t b1, uint8_t b2, char* out) {
  out[0] = kAlphabet[b0 >> 2];
  out[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
  out[2] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
  out[3] = kAlphabet[b2 & 63];
}

}  // namespace

TBase64EncodedOutput::TBase64EncodedOutput(TStream& target) : TOutputBuffer(kCapacity, target) {}

TBase64EncodedOutput::~TBase64EncodedOutput() { FinishOnDestroy(); }

void TBase64EncodedOutput::SetLineLength(int32_t n) {
  lineLength_ = std::clamp(n, 4, kMaxLineLength) / 4 * 4;
}

int32_t TBase64EncodedOutput::ProcessData(uint8_t* data, int32_t count) {
  const int32_t groups = count / 3;
  EncodeGroups(data, groups);
  EmitFullLines();
  return 3 * groups;
}

int32_t TBase64EncodedOutput::ProcessTrailer(uint8_t* data, int32_t count) {
  if (count > 0) {
    const int32_t groups = count / 3;
    EncodeGroups(data, groups);
    const uint8_t* rest = data + 3 * groups;
    const int32_t left = count % 3;
    if (left > 0) {
      char last[4];
      EncodeGroup(rest[0], left == 2 ? rest[1] : 0, 0, last);
      last[3] = '=';
      if (left == 1) last[2] = '=';
      pending_.append(last, 4);
    }
    EmitFullLines();
  }
  EndText();
  return count;
}

void TBase64EncodedOutput::EncodeGroups(const uint8_t* data, int32_t groups) {
  const size_t start = pending_.size();
  pending_.resize(start + 4 * static_cast<size_t>(groups));
  char* out = pending_.data() + start;
  for (int32_t i = 0; i < groups; ++i, data += 3, out += 4) {
    EncodeGroup(data[0], data[1], data[2], out);
  }
}

void TBase64EncodedOutput::AppendBreak() {
  if (spaceBeforeBreak_) out_.push_back(' ');
  out_.append(kLineBreak);
}

// Cuts the complete lines off the front of the pending text and writes them in one piece.
void TBase64EncodedOutput::EmitFullLines() {
  const size_t length = static_cast<size_t>(lineLength_);
  size_t start = 0;
  out_.clear();
  for (; pending_.size() - start >= length; start += length) {
    out_.append(pending_, start, length);
    AppendBreak();
    ++lineCount_;
    if (blankLineEvery_ > 0 && lineCount_ % blankLineEvery_ == 0) out_.append(kLineBreak);
  }
  pending_.erase(0, start);
  if (!out_.empty()) Target().WriteBuffer(out_.data(), static_cast<int32_t>(out_.size()));
}

void TBase64EncodedOutput::EndText() {
  out_.assign(pending_);
  AppendBreak();
  ++lineCount_;
  pending_.clear();
  Target().WriteBuffer(out_.data(), static_cast<int32_t>(out_.size()));
}

}  // namespace sekuvo
