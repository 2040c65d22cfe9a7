#include "securedoc/Ba64Filt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace sekuvo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kLineBreak[] = "\r\n";
// The most a line end adds: a space, CR LF, and the CR LF of an empty line.
constexpr size_t kMaxLineEnd = 5;

// The two characters of every 12-bit value, so that a group of three bytes (24 bits) is two
// look-ups.
constexpr auto kCharPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (size_t value = 0; value < pairs.size(); ++value) {
    pairs[value] = {kAlphabet[value >> 6], kAlphabet[value & 63]};
  }
  return pairs;
}();

// The two characters of the low 12 bits of `value`.
void PutPair(char* out, uint64_t value) { std::memcpy(out, kCharPairs[value & 0xFFF].data(), 2); }

// The 8 bytes at `data` as one number, the first byte most significant.
uint64_t LoadBigEndian(const uint8_t* data) {
  uint64_t word;
  std::memcpy(&word, data, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = ((word & 0x00000000FFFFFFFFull) << 32) | ((word & 0xFFFFFFFF00000000ull) >> 32);
    word = ((word & 0x0000FFFF0000FFFFull) << 16) | ((word & 0xFFFF0000FFFF0000ull) >> 16);
    word = ((word & 0x00FF00FF00FF00FFull) << 8) | ((word & 0xFF00FF00FF00FF00ull) >> 8);
  }
  return word;
}

// Writes the 4 characters of each of `groups` groups of 3 bytes to `out`. Two groups at a time
// come from one 8-byte load while at least three groups remain, so that the load stays inside
// the groups.
void EncodeGroups(const uint8_t* data, int32_t groups, char* out) {
  for (; groups > 2; groups -= 2, data += 6, out += 8) {
    const uint64_t bits = LoadBigEndian(data) >> 16;
    PutPair(out, bits >> 36);
    PutPair(out + 2, bits >> 24);
    PutPair(out + 4, bits >> 12);
    PutPair(out + 6, bits);
  }
  for (; groups > 0; --groups, data += 3, out += 4) {
    const uint32_t bits = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
    PutPair(out, bits >> 12);
    PutPair(out + 2, bits);
  }
}

}  // namespace

TBase64EncodedOutput::TBase64EncodedOutput(TStream& target) : TOutputBuffer(kCapacity, target) {}

TBase64EncodedOutput::~TBase64EncodedOutput() { FinishOnDestroy(); }

void TBase64EncodedOutput::SetLineLength(int32_t n) {
  lineLength_ = std::clamp(n, 4, kMaxLineLength) / 4 * 4;
}

void TBase64EncodedOutput::SetBlankLineEvery(int32_t n) {
  blankLineEvery_ = n;
  nextBlankLine_ = n > 0 ? (lineCount_ / n + 1) * n : 0;  // the next multiple of n
}

int32_t TBase64EncodedOutput::ProcessData(uint8_t* data, int32_t count) {
  const int32_t groups = count / 3;
  AppendGroups(data, groups);
  WriteCompleteLines();
  return 3 * groups;
}

int32_t TBase64EncodedOutput::ProcessTrailer(uint8_t* data, int32_t count) {
  if (count > 0) {
    const int32_t groups = count / 3;
    AppendGroups(data, groups);
    if (count % 3 > 0) AppendFinalGroup(data + 3 * static_cast<ptrdiff_t>(groups), count % 3);
  }
  EndText();
  return count;
}

// Room for `chars` more characters and for every line end they can bring, the closing one too.
// The text grows to the size of a full pass once and is reused from then on.
void TBase64EncodedOutput::ReserveText(size_t chars) {
  const size_t lineEnds =
      (static_cast<size_t>(lineFill_) + chars) / static_cast<size_t>(lineLength_) + 1;
  const size_t needed = textEnd_ + chars + lineEnds * kMaxLineEnd;
  if (needed > text_.size()) text_.resize(needed);
}

// A line holds a multiple of 4 characters, so lines end between groups.
void TBase64EncodedOutput::AppendGroups(const uint8_t* data, int32_t groups) {
  ReserveText(4 * static_cast<size_t>(groups));
  while (groups > 0) {
    const int32_t n = std::min(groups, std::max(lineLength_ - lineFill_, 4) / 4);
    EncodeGroups(data, n, text_.data() + textEnd_);
    textEnd_ += 4 * static_cast<size_t>(n);
    lineFill_ += 4 * n;
    data += 3 * static_cast<ptrdiff_t>(n);
    groups -= n;
    EndLineIfFull();
  }
}

// The last 1 or 2 bytes: their characters, then "=" for each missing byte.
void TBase64EncodedOutput::AppendFinalGroup(const uint8_t* rest, int32_t left) {
  const uint8_t group[3] = {rest[0], left == 2 ? rest[1] : uint8_t{0}, 0};
  char chars[4];
  EncodeGroups(group, 1, chars);
  chars[3] = '=';
  if (left == 1) chars[2] = '=';
  ReserveText(4);
  std::memcpy(text_.data() + textEnd_, chars, 4);
  textEnd_ += 4;
  lineFill_ += 4;
  EndLineIfFull();
}

void TBase64EncodedOutput::EndLineIfFull() {
  if (lineFill_ < lineLength_) return;
  AppendLineBreak();
  if (lineCount_ == nextBlankLine_) {
    std::memcpy(text_.data() + textEnd_, kLineBreak, 2);
    textEnd_ += 2;
    nextBlankLine_ += blankLineEvery_;
  }
}

void TBase64EncodedOutput::AppendLineBreak() {
  if (spaceBeforeBreak_) text_[textEnd_++] = ' ';
  std::memcpy(text_.data() + textEnd_, kLineBreak, 2);
  textEnd_ += 2;
  ++lineCount_;
  lineFill_ = 0;
}

// Writes the complete lines in one piece and keeps the pending text for the next pass.
void TBase64EncodedOutput::WriteCompleteLines() {
  const size_t complete = textEnd_ - static_cast<size_t>(lineFill_);
  if (complete == 0) return;
  Target().WriteBuffer(text_.data(), static_cast<int32_t>(complete));
  std::memmove(text_.data(), text_.data() + complete, static_cast<size_t>(lineFill_));
  textEnd_ = static_cast<size_t>(lineFill_);
}

// The closing line: the pending text (possibly none) and its line break, never an empty line.
void TBase64EncodedOutput::EndText() {
  ReserveText(0);
  AppendLineBreak();
  const size_t length = textEnd_;
  textEnd_ = 0;
  Target().WriteBuffer(text_.data(), static_cast<int32_t>(length));
}

}  // namespace sekuvo
