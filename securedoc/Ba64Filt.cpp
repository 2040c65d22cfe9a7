#include "securedoc/Ba64Filt.h"

#include <algorithm>

namespace sekuvo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kLineBreak[] = "\r\n";

void AppendGroup(std::string& text, uint8_t b0, uint8_t b1, uint8_t b2, int32_t characters) {
  const char group[4] = {kAlphabet[b0 >> 2], kAlphabet[((b0 & 3) << 4) | (b1 >> 4)],
                         kAlphabet[((b1 & 15) << 2) | (b2 >> 6)], kAlphabet[b2 & 63]};
  text.append(group, static_cast<size_t>(characters));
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
    switch (count % 3) {
      case 1:
        AppendGroup(pending_, rest[0], 0, 0, 2);
        pending_.append("==");
        break;
      case 2:
        AppendGroup(pending_, rest[0], rest[1], 0, 3);
        pending_.append("=");
        break;
      default:
        break;
    }
    EmitFullLines();
  }
  EndText();
  return count;
}

void TBase64EncodedOutput::EncodeGroups(const uint8_t* data, int32_t groups) {
  pending_.reserve(pending_.size() + 4 * static_cast<size_t>(groups));
  for (int32_t i = 0; i < groups; ++i, data += 3)
    AppendGroup(pending_, data[0], data[1], data[2], 4);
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
