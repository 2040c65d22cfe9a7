// The block tree of a raw version resource: the parser of its two layouts.
//
// A version resource is a tree of blocks, each a length, a value length (and in the 32-bit
// layout a type), a zero-terminated key, its value and its children, every part aligned to four
// bytes. The 16-bit layout has ANSI keys and values, the 32-bit one UTF-16 keys and values,
// whose texts are converted to UTF-8. A truncated or damaged resource never makes the parser
// read outside its bytes.
// The parser has no state; a parsed tree refers into the caller's bytes and belongs to the thread
// that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sekuvo {

// The little-endian double word at `offset` of `bytes`, which must hold four bytes there.
uint32_t LittleEndianDword(std::string_view bytes, size_t offset);

// One node of the raw version resource: its key, where its value lies and its child nodes.
class TVersionBlock {
 public:
  virtual ~TVersionBlock() = default;
  TVersionBlock(const TVersionBlock&) = delete;
  TVersionBlock& operator=(const TVersionBlock&) = delete;

  // Parses the tree of `data`, in the 16-bit layout when the bytes at offset 4 are "VS", else
  // in the 32-bit layout. Nothing when the root block does not fit into `data` or has no
  // terminated key; a child block that does not fit ends its parent's list of children. The
  // tree refers into `data`, which must outlive it.
  static std::unique_ptr<TVersionBlock> Parse(std::string_view data);

  // The key as written (converted to UTF-8) and in upper case.
  const std::string& Key() const { return key_; }
  const std::string& UpperKey() const { return upperKey_; }
  // Where the block starts in the resource and its length in bytes.
  size_t Offset() const { return offset_; }
  size_t Length() const { return length_; }

  // The value's bytes: offset in the resource and size in bytes, cut at the block's end.
  size_t ValueOffset() const { return valueOffset_; }
  size_t ValueSize() const { return valueSize_; }
  std::string_view Value() const { return data_.substr(valueOffset_, valueSize_); }
  // The value read as text up to its first zero character.
  virtual std::string ValueAsText() const = 0;

  int Count() const { return static_cast<int>(children_.size()); }
  // Child `index`; EListError when there is none.
  const TVersionBlock& Items(int index) const;

  // The block below this one at `path`, whose parts are separated by '\' and compared in upper
  // case with the keys of the children ("StringFileInfo\041304E4"); empty parts are skipped,
  // so "" and "\" name this block. Nothing when the path does not exist.
  virtual const TVersionBlock* Find(std::string_view path) const;

 protected:
  explicit TVersionBlock(std::string_view data) : data_(data) {}

  // The bytes of the block header before the key (length, value length and, in the 32-bit
  // layout, the type).
  virtual size_t HeaderSize() const = 0;
  // Reads the zero-terminated key at `offset`, not beyond `end`, into key_; returns the offset
  // after its terminator, or 0 when there is no terminator before `end`.
  virtual size_t ReadKey(size_t offset, size_t end) = 0;
  // The size in bytes of a value whose length word is `valueLength`.
  virtual size_t ValueBytes(uint16_t valueLength) const = 0;
  virtual std::unique_ptr<TVersionBlock> NewBlock() const = 0;

  uint16_t WordAt(size_t offset) const;
  std::string_view data_;
  std::string key_;

 private:
  // Parses this block at `offset`, not beyond `limit`. False when it does not fit.
  bool Load(size_t offset, size_t limit);

  std::string upperKey_;
  size_t offset_ = 0;
  size_t length_ = 0;
  size_t valueOffset_ = 0;
  size_t valueSize_ = 0;
  std::vector<std::unique_ptr<TVersionBlock>> children_;
};

// A node of the 16-bit layout: ANSI key and value.
class TAnsiVersionBlock : public TVersionBlock {
 public:
  explicit TAnsiVersionBlock(std::string_view data) : TVersionBlock(data) {}
  std::string ValueAsText() const override;

 protected:
  size_t HeaderSize() const override { return 4; }
  size_t ReadKey(size_t offset, size_t end) override;
  size_t ValueBytes(uint16_t valueLength) const override { return valueLength; }
  std::unique_ptr<TVersionBlock> NewBlock() const override;
};

// A node of the 32-bit layout: a type word (0 binary, 1 text), UTF-16 key and text value.
class TWideVersionBlock : public TVersionBlock {
 public:
  explicit TWideVersionBlock(std::string_view data) : TVersionBlock(data) {}
  std::string ValueAsText() const override;
  uint16_t ValueType() const { return WordAt(Offset() + 4); }

 protected:
  size_t HeaderSize() const override { return 6; }
  size_t ReadKey(size_t offset, size_t end) override;
  size_t ValueBytes(uint16_t valueLength) const override;
  std::unique_ptr<TVersionBlock> NewBlock() const override;
};

}  // namespace sekuvo
