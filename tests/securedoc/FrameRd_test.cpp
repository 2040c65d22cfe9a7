#include "securedoc/FrameRd.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/securedoc/support/TestStreams.h"

namespace sekuvo {
namespace {

using test::PatternBytes;

// A plain encoder of its own, so that the decoder is checked against something independent.
std::string Encode(const std::string& bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - at);
    uint32_t bits = 0;
    for (size_t i = 0; i < 3; ++i) {
      bits = bits << 8 | (i < n ? static_cast<uint8_t>(bytes[at + i]) : 0u);
    }
    for (size_t i = 0; i < 4; ++i) {
      text += i <= n ? kAlphabet[(bits >> (18 - 6 * i)) & 63] : '=';
    }
  }
  return text;
}

// Feeds `text` in pieces of `piece` characters; the bytes when the decoder took it.
std::optional<std::string> Decode(std::string_view text, size_t piece) {
  std::string out;
  TBase64Decoder decoder([&out](const uint8_t* data, size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
  });
  for (size_t at = 0; at < text.size(); at += piece) {
    if (!decoder.Feed(text.substr(at, piece))) return std::nullopt;
  }
  if (!decoder.Finish()) return std::nullopt;
  return out;
}

// The decoder takes a block of 1024 groups (3072 bytes) at a time: sizes around it, and both
// paddings, in one piece and in pieces that cut groups.
TEST(Base64Decoder, DecodesTextsAroundItsBlockSizeInAnyPieces) {
  for (const size_t size : {0u, 1u, 2u, 3u, 3069u, 3070u, 3071u, 3072u, 3073u, 3074u, 3075u, 6141u,
                            6144u, 6146u, 9216u, 100000u}) {
    const std::string bytes = PatternBytes(size, static_cast<uint32_t>(size) + 1);
    const std::string text = Encode(bytes);
    for (const size_t piece : {text.size() + 1, size_t{64}, size_t{7}, size_t{1}}) {
      EXPECT_EQ(Decode(text, piece), bytes) << size << " bytes in pieces of " << piece;
    }
  }
}

// A character outside the alphabet refuses the text wherever it stands: in each of a group's
// four places, at the ends of a block and of the text, whether the piece ends there or not.
TEST(Base64Decoder, RefusesAForeignCharacterAtAnyPlace) {
  const std::string text = Encode(PatternBytes(size_t{3} * 2050, 7));  // two blocks and two groups
  const size_t places[] = {0,
                           1,
                           2,
                           3,
                           4093,
                           4094,
                           4095,
                           4096,
                           4097,
                           8191,
                           8192,
                           8195,
                           text.size() - 5,
                           text.size() - 4,
                           text.size() - 2,
                           text.size() - 1};
  for (const char foreign : {'=', '*', '-', '_', ' ', '\0', '\x80', '\xFF'}) {
    for (const size_t place : places) {
      std::string bad = text;
      bad[place] = foreign;
      for (const size_t piece : {bad.size(), size_t{64}}) {
        EXPECT_EQ(Decode(bad, piece), std::nullopt) << "character " << static_cast<int>(foreign)
                                                    << " at " << place << ", pieces of " << piece;
      }
    }
  }
}

// Every byte value in each of sixteen places (the decoder's widest step) of a line: taken
// exactly when it is in the alphabet, and then decoded to what it stands for. In one piece the
// line takes the widest step, in pieces of one character a group at a time.
TEST(Base64Decoder, TellsEveryByteValueInEachPlaceOfAWideStep) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string text = Encode(PatternBytes(48, 3));  // one line of 64
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    for (const size_t place : {0u, 1u, 5u, 10u, 15u, 16u, 31u, 47u, 48u, 63u}) {
      std::string changed = text;
      changed[place] = c;
      for (const size_t piece : {changed.size(), size_t{1}}) {
        const std::optional<std::string> bytes = Decode(changed, piece);
        if (kAlphabet.find(c) == std::string_view::npos) {
          EXPECT_EQ(bytes, std::nullopt) << "byte " << value << " at " << place;
        } else {
          ASSERT_TRUE(bytes.has_value()) << "byte " << value << " at " << place;
          EXPECT_EQ(Encode(*bytes), changed) << "byte " << value << " at " << place;
        }
      }
    }
  }
}

// Padding only at the very end, and the bits it leaves over zero.
TEST(Base64Decoder, TakesPaddingOnlyAsTheLastGroupWithZeroBitsBelowIt) {
  struct Case {
    const char* text = nullptr;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QR==", std::nullopt},
      {"QUJ=", std::nullopt},
      {"QQ==QUJD", std::nullopt},
      {"QUI=QUJD", std::nullopt},
      {"Q===", std::nullopt},
      {"====", std::nullopt},
      {"QUJ", std::nullopt},
      {"Q=I=", std::nullopt},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{8}, size_t{1}}) {
      EXPECT_EQ(Decode(c.text, piece), c.bytes) << c.text << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace sekuvo
