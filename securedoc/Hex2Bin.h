// Hexadecimal text of byte data: two uppercase digits per byte, high digit first, optionally in
// reverse byte order and cut into lines each ended by CR LF.
//
// The text is built in its final size in one allocation, so that a caller holding key material
// can wipe the one copy it receives. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace sekuvo {

// 2 * count digits; the bytes last to first when `reversed`.
void BinToHex(const void* data, int32_t count, bool reversed, std::string& text);

// BinToHex cut into lines of `lineLength` digits (0 means 64), every line, the last and shorter
// one included, followed by CR LF. A count of 0 gives empty text.
void BinToHexLines(const void* data, int32_t count, bool reversed, int32_t lineLength,
                   std::string& text);

}  // namespace sekuvo
