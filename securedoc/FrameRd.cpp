#include "securedoc/FrameRd.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "rtl/Classes.h"
#include "securedoc/SkvConst.h"

namespace sekuvo {
namespace {

// Characters outside the alphabet; every value of one inside it is below 64.
constexpr uint8_t kInvalid = 0xFF;
constexpr size_t kGroup = 4;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> MakeValues() {
  std::array<uint8_t, 256> values{};
  values.fill(kInvalid);
  for (size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
  return values;
}
constexpr std::array<uint8_t, 256> kValues = MakeValues();

// The fast path decodes a group with four lookups and one OR: table `position` holds each
// character's six bits already in their place among the three bytes, laid out as they lie in
// memory, so that the word is stored as it is. A character outside the alphabet sets a bit of
// the fourth byte, which every table leaves clear otherwise; the fourth byte of a store is
// overwritten by the next group.
constexpr uint32_t kInvalidBit = 0x80;
constexpr uint32_t InMemoryOrder(uint32_t bits, size_t byte) {
  return std::endian::native == std::endian::little ? bits << (8 * byte) : bits << (8 * (3 - byte));
}
constexpr std::array<uint32_t, 256> MakePlaced(size_t position) {
  std::array<uint32_t, 256> placed{};
  for (size_t c = 0; c < placed.size(); ++c) {
    if (kValues[c] == kInvalid) {
      placed[c] = InMemoryOrder(kInvalidBit, 3);
      continue;
    }
    // The 24 bits of a group, first character highest.
    const uint32_t bits = static_cast<uint32_t>(kValues[c]) << (6 * (3 - position));
    for (size_t byte = 0; byte < 3; ++byte) {
      placed[c] |= InMemoryOrder((bits >> (16 - 8 * byte)) & 0xFF, byte);
    }
  }
  return placed;
}
constexpr std::array<std::array<uint32_t, 256>, kGroup> kPlaced = {MakePlaced(0), MakePlaced(1),
                                                                   MakePlaced(2), MakePlaced(3)};
constexpr uint32_t kInvalidWord = InMemoryOrder(kInvalidBit, 3);

#if defined(__GNUC__) && defined(__x86_64__)
#define SEKUVO_BASE64_SSSE3 1

// Sixteen characters (four groups) at a time with SSSE3, where the processor has it: the
// alphabet's ranges are told apart by comparisons, each character's value is its code plus the
// range's offset, and the 6-bit values are merged and packed into twelve bytes. Returns false
// when a character is outside the alphabet. Stores 16 bytes for each 12 decoded. On 64-bit x86
// only, where SSE2 is the base the helpers below are built for; elsewhere a group at a time.
__attribute__((target("ssse3"))) bool DecodeSixteens(const uint8_t* in, size_t steps,
                                                     uint8_t* out) {
  // Signed comparisons: codes of 0x80 and above are negative and fall in no range.
  const auto inRange = [](__m128i x, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), x));
  };
  const auto offset = [](__m128i range, int value) {
    return _mm_and_si128(range, _mm_set1_epi8(static_cast<char>(value)));
  };
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  for (size_t step = 0; step < steps; ++step, in += 16, out += 12) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i upper = inRange(x, 'A', 'Z'), lower = inRange(x, 'a', 'z'),
                  digit = inRange(x, '0', '9'), plus = _mm_cmpeq_epi8(x, _mm_set1_epi8('+')),
                  slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('/'));
    const __m128i known =
        _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, _mm_or_si128(plus, slash)));
    if (_mm_movemask_epi8(known) != 0xFFFF) return false;
    const __m128i shift =
        _mm_or_si128(_mm_or_si128(offset(upper, -'A'), offset(lower, 26 - 'a')),
                     _mm_or_si128(offset(digit, 52 - '0'),
                                  _mm_or_si128(offset(plus, 62 - '+'), offset(slash, 63 - '/'))));
    const __m128i values = _mm_add_epi8(x, shift);
    // Pairs of characters into 12 bits, pairs of those into 24, then the bytes in order.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(groups, pack));
  }
  return true;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

// ---- Lines ------------------------------------------------------------------------------

size_t TLineSplitter::LineEnd(std::string_view data) const {
  size_t end = data.find('\n');
  if (!crLfOnly_) return end;
  while (end != std::string_view::npos &&
         (end > 0 ? data[end - 1] : (started_ ? last_ : '\0')) != '\r') {
    end = data.find('\n', end + 1);
  }
  return end;
}

void TLineSplitter::Hold(std::string_view piece) {
  if (piece.empty()) return;
  started_ = true;
  last_ = piece.back();
  const size_t room = mostBytes_ + 1 - std::min(held_.size(), mostBytes_ + 1);
  held_.append(piece.substr(0, room));
  cut_ = cut_ || piece.size() > room;
}

// ---- Base64 -----------------------------------------------------------------------------

TBase64Decoder::~TBase64Decoder() { SecureZero(scratch_.data(), scratch_.size()); }

bool TBase64Decoder::DecodeGroups(const char* text, size_t groups) {
  const auto* in = reinterpret_cast<const uint8_t*>(text);
  while (groups > 0) {
    // Decoded bytes gather in the scratch block and go on when it is full: fewer, larger
    // pieces for the stages after this one. The block is checked once, before it goes on.
    const size_t now = std::min(groups, (kScratchBytes - filled_) / 3);
    uint8_t* out = scratch_.data() + filled_;
    size_t g = 0;
#ifdef SEKUVO_BASE64_SSSE3
    if (HasSsse3()) {
      const size_t steps = now / 4;
      if (!DecodeSixteens(in, steps, out)) return false;
      g = steps * 4;
      in += steps * 16;
      out += steps * 12;
    }
#endif
    uint32_t seen = 0;
    for (; g < now; ++g, in += kGroup, out += 3) {
      const uint32_t word =
          kPlaced[0][in[0]] | kPlaced[1][in[1]] | kPlaced[2][in[2]] | kPlaced[3][in[3]];
      seen |= word;
      std::memcpy(out, &word, sizeof word);
    }
    if ((seen & kInvalidWord) != 0) return false;
    filled_ += now * 3;
    groups -= now;
    if (kScratchBytes - filled_ < 3) HandOn();
  }
  return true;
}

void TBase64Decoder::HandOn() {
  if (filled_ == 0) return;
  sink_(scratch_.data(), filled_);
  filled_ = 0;
}

bool TBase64Decoder::Feed(std::string_view text) {
  // A whole group is held only when it ends in padding: it must be the text's last.
  if (held_ == kGroup) return text.empty();
  if (held_ > 0) {
    // An unfinished group from the piece before is completed first.
    while (!text.empty() && held_ < kGroup) {
      group_[held_++] = text.front();
      text.remove_prefix(1);
    }
    if (held_ < kGroup) return true;
    if (text.empty() && group_[3] == '=') return true;
    if (!DecodeGroups(group_.data(), 1)) return false;
    held_ = 0;
  }
  // Every whole group of this piece now, but for a last one that ends in padding, which is
  // held with the characters of an unfinished group.
  size_t keep = text.size() % kGroup;
  if (keep == 0 && text.ends_with('=')) keep = kGroup;
  if (!DecodeGroups(text.data(), (text.size() - keep) / kGroup)) return false;
  held_ = keep;
  std::copy_n(text.end() - static_cast<ptrdiff_t>(keep), keep, group_.begin());
  return true;
}

bool TBase64Decoder::Finish() {
  if (held_ != 0 && held_ != kGroup) return false;
  if (held_ == kGroup) {
    const size_t padding = group_[3] != '=' ? 0 : group_[2] == '=' ? 2 : 1;
    uint32_t bits = 0;
    for (size_t i = 0; i < kGroup; ++i) {
      const uint8_t value = i < kGroup - padding ? kValues[static_cast<uint8_t>(group_[i])] : 0;
      if (value == kInvalid) return false;
      bits = bits << 6 | static_cast<uint32_t>(value);
    }
    // Bits below the last whole byte must be zero, so that one text has one meaning.
    if (padding != 0 && (bits & ((1u << (8 * padding)) - 1)) != 0) return false;
    if (kScratchBytes - filled_ < 3) HandOn();
    for (size_t i = 0; i < 3 - padding; ++i) {
      scratch_[filled_++] = static_cast<uint8_t>(bits >> (16 - 8 * i));
    }
    held_ = 0;
  }
  HandOn();
  return true;
}

// ---- The line layout --------------------------------------------------------------------

TBase64LineReader::TBase64LineReader(size_t lineLength, std::string where, TBytesSink sink)
    : lineLength_(lineLength), where_(std::move(where)), decoder_(std::move(sink)) {}

void TBase64LineReader::Refuse(const std::string& what) const {
  throw EFrame(where_ + ": " + what);
}

bool TBase64LineReader::Line(std::string_view line, bool cut) {
  if (closed_) Refuse("a line after the closing line");
  ++lines_;
  if (blankDue_) {
    if (!line.empty() || cut) {
      Refuse("no empty line after full line " + std::to_string(fullLines_));
    }
    blankDue_ = false;
    return false;
  }
  if (cut || line.size() > lineLength_) {
    Refuse("line " + std::to_string(lines_) + " is longer than " + std::to_string(lineLength_) +
           " characters");
  }
  if (!decoder_.Feed(line)) Refuse("not Base64");
  if (line.size() == lineLength_) {
    blankDue_ = ++fullLines_ % static_cast<size_t>(skv::kBlankLineEvery) == 0;
    return false;
  }
  if (!decoder_.Finish()) Refuse("not Base64");
  closed_ = true;
  return true;
}

// ---- The frame --------------------------------------------------------------------------

TFrameReader::TFrameReader(TBytesSink document)
    : lines_(kMostLineBytes, false),
      body_(static_cast<size_t>(skv::kOuterLineLength), "outer Base64", std::move(document)) {}

void TFrameReader::Feed(std::string_view data) {
  if (state_ == TState::kAfter) return;
  lines_.Feed(data, [this](std::string_view line, bool cut) { Line(line, cut); });
}

void TFrameReader::Line(std::string_view line, bool cut) {
  const bool boundary = !cut && line == skv::kBoundaryMarker;
  switch (state_) {
    case TState::kExplanation:
      if (boundary) state_ = TState::kOpened;
      return;
    case TState::kOpened:
      if (!line.empty() || cut) {
        throw EFrame("boundary lines: no empty line after the opening boundary line");
      }
      state_ = TState::kBody;
      return;
    case TState::kBody:
      if (boundary) throw EFrame("boundary lines: no empty line before the closing boundary line");
      if (body_.Line(line, cut)) state_ = TState::kBodyEnded;
      return;
    case TState::kBodyEnded:
      if (boundary) throw EFrame("boundary lines: no empty line before the closing boundary line");
      if (!line.empty() || cut) throw EFrame("outer Base64: a line after the closing line");
      state_ = TState::kClosing;
      return;
    case TState::kClosing:
      if (!boundary) throw EFrame("outer Base64: a line after the closing line");
      state_ = TState::kAfter;
      return;
    case TState::kAfter:
      return;
  }
}

void TFrameReader::Finish() {
  // A closing boundary line without its line break still counts.
  if (state_ == TState::kClosing && lines_.Pending()) Feed("\n");
  switch (state_) {
    case TState::kExplanation:
      throw EFrame("boundary lines: no boundary line");
    case TState::kOpened:
      throw EFrame("boundary lines: no empty line after the opening boundary line");
    case TState::kBody:
    case TState::kBodyEnded:
    case TState::kClosing:
      throw EFrame("boundary lines: no closing boundary line");
    case TState::kAfter:
      return;
  }
}

}  // namespace sekuvo
