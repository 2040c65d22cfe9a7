// The table of the program's own resources that the build generates from resources/.
//
// The resource compiler (resources/resgen.cpp) writes a source file defining these functions;
// os/Resources.h looks resources up in them. The tables are constant data of the executable,
// readable from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sekuvo::os::embedded {

struct Resource {
  std::string_view type;  // "PUBKEY", or "#<number>" for a numeric type
  uint32_t id;
  std::string_view bytes;
};

struct NumberedText {
  uint32_t id;
  std::string_view text;
};

struct WindowText {
  std::string_view key;  // upper case, "TMAINFORM.CAPTION"
  std::string_view text;
};

std::span<const Resource> Resources();
// Sorted by id.
std::span<const NumberedText> NumberedTexts();
// Sorted by key.
std::span<const WindowText> WindowTexts();

}  // namespace sekuvo::os::embedded
