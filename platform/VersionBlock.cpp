#include "platform/VersionBlock.h"

#include <algorithm>

#include "formats/Unicode.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

namespace {

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

}  // namespace

uint32_t LittleEndianDword(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  // Starts at the highest byte, so the bytes 78 56 34 12 give 0x12345678.
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// ---- TVersionBlock -------------------------------------------------------------------------

std::unique_ptr<TVersionBlock> TVersionBlock::Parse(std::string_view data) {
  std::unique_ptr<TVersionBlock> root;
  // The 16-bit key starts at offset 4, where the 32-bit layout has its type word.
  if (data.size() >= 6 && data.substr(4, 2) == "VS") {
    root = std::make_unique<TAnsiVersionBlock>(data);
  } else {
    root = std::make_unique<TWideVersionBlock>(data);
  }
  if (!root->Load(0, data.size())) return nullptr;
  return root;
}

uint16_t TVersionBlock::WordAt(size_t offset) const {
  return static_cast<uint16_t>(static_cast<uint8_t>(data_[offset]) |
                               static_cast<uint8_t>(data_[offset + 1]) << 8);
}

bool TVersionBlock::Load(size_t offset, size_t limit) {
  // Testing `limit` first keeps the subtraction from wrapping below zero.
  if (limit < HeaderSize() || offset > limit - HeaderSize()) return false;
  const size_t length = WordAt(offset);
  if (length < HeaderSize() || length > limit - offset) return false;
  // Must be set before ValueBytes runs, since the 32-bit layout finds its type word through
  // Offset().
  offset_ = offset;
  length_ = length;
  const size_t end = offset + length;
  const size_t afterKey = ReadKey(offset + HeaderSize(), end);
  if (afterKey == 0) return false;
  upperKey_ = UpperCase(key_);
  // Padding after the key may pass the block's end; the cut then leaves an empty value and keeps
  // `end - valueOffset_` from wrapping.
  valueOffset_ = std::min(Align4(afterKey), end);
  valueSize_ = std::min(ValueBytes(WordAt(offset + 2)), end - valueOffset_);
  for (size_t child = Align4(valueOffset_ + valueSize_); child < end;) {
    std::unique_ptr<TVersionBlock> block = NewBlock();
    if (!block->Load(child, end)) break;
    // A child at 40 of length 30 puts the next one at 72. The length is at least the header size,
    // so the loop always advances.
    child = Align4(child + block->length_);
    children_.push_back(std::move(block));
  }
  return true;
}

const TVersionBlock& TVersionBlock::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *children_[static_cast<size_t>(index)];
}

const TVersionBlock* TVersionBlock::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  if (path.empty()) return this;
  const size_t separator = path.find('\\');
  const std::string part = UpperCase(path.substr(0, separator));
  // Keeps its leading backslash, which the next Find strips.
  const std::string_view rest =
      separator == std::string_view::npos ? std::string_view() : path.substr(separator);
  for (const auto& child : children_) {
    if (child->upperKey_ == part) return child->Find(rest);
  }
  return nullptr;
}

size_t TAnsiVersionBlock::ReadKey(size_t offset, size_t end) {
  // Cutting only the tail keeps positions relative to the whole resource.
  const size_t zero = data_.substr(0, end).find('\0', offset);
  if (zero == std::string_view::npos) return 0;
  key_ = data_.substr(offset, zero - offset);
  return zero + 1;
}

std::string TAnsiVersionBlock::ValueAsText() const {
  const std::string_view value = Value();
  return std::string(value.substr(0, value.find('\0')));
}

std::unique_ptr<TVersionBlock> TAnsiVersionBlock::NewBlock() const {
  return std::make_unique<TAnsiVersionBlock>(data_);
}

namespace {

// UTF-16 little-endian characters from `offset` up to `end` or the first zero character.
std::u16string WideText(std::string_view data, size_t offset, size_t end, size_t* afterZero) {
  std::u16string text;
  for (; offset + 2 <= end; offset += 2) {
    const auto c = static_cast<char16_t>(static_cast<uint8_t>(data[offset]) |
                                         static_cast<uint8_t>(data[offset + 1]) << 8);
    if (c == 0) {
      // Left untouched when no zero is found, so ReadKey then returns 0, which Load takes as
      // failure.
      if (afterZero) *afterZero = offset + 2;
      return text;
    }
    text += c;
  }
  return text;
}

}  // namespace

size_t TWideVersionBlock::ReadKey(size_t offset, size_t end) {
  size_t afterZero = 0;
  key_ = os::Utf16ToUtf8(WideText(data_, offset, end, &afterZero));
  return afterZero;
}

size_t TWideVersionBlock::ValueBytes(uint16_t valueLength) const {
  // Text lengths count UTF-16 characters: 5 means 10 bytes.
  return ValueType() == 1 ? size_t{valueLength} * 2 : valueLength;
}

std::string TWideVersionBlock::ValueAsText() const {
  return os::Utf16ToUtf8(WideText(data_, ValueOffset(), ValueOffset() + ValueSize(), nullptr));
}

std::unique_ptr<TVersionBlock> TWideVersionBlock::NewBlock() const {
  return std::make_unique<TWideVersionBlock>(data_);
}

}  // namespace sekuvo
