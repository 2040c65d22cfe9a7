#include "ui/win32/Win32Pictures.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "resources/icons/secure.xpm"
#include "resources/icons/sekuvo.xpm"
// <windows.h> last: its macros would rename the program's own names in the headers above.
// clang-format off
#include "ui/win32/Win32Ui.h"
// clang-format on

namespace sekuvo {
namespace {

// A picture's pixels, 0xAARRGGBB from top to bottom.
struct TPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// The pixels of an XPM image with "#RRGGBB" and "None" colours, as make-icons.py writes them.
TPixels ReadXpm(const char* const* xpm) {
  TPixels pixels;
  // The header: width, height, number of colours, characters per pixel.
  char* next = nullptr;
  pixels.width = static_cast<int>(std::strtol(xpm[0], &next, 10));
  pixels.height = static_cast<int>(std::strtol(next, &next, 10));
  const int colours = static_cast<int>(std::strtol(next, &next, 10));
  const int perPixel = static_cast<int>(std::strtol(next, &next, 10));
  if (pixels.width <= 0 || pixels.height <= 0 || colours <= 0 || perPixel <= 0) return {};
  std::map<std::string, uint32_t> palette;
  for (int index = 1; index <= colours; ++index) {
    const std::string line = xpm[index];
    const std::string key = line.substr(0, static_cast<size_t>(perPixel));
    const size_t hash = line.find('#');
    palette[key] = hash == std::string::npos
                       ? 0
                       : 0xFF000000u | static_cast<uint32_t>(
                                           std::strtoul(line.c_str() + hash + 1, nullptr, 16));
  }
  pixels.argb.reserve(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  for (int row = 0; row < pixels.height; ++row) {
    const std::string line = xpm[colours + 1 + row];
    for (int column = 0; column < pixels.width; ++column) {
      pixels.argb.push_back(palette[line.substr(static_cast<size_t>(column * perPixel),
                                                static_cast<size_t>(perPixel))]);
    }
  }
  return pixels;
}

HICON IconOf(const TPixels& pixels) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = pixels.width;
  header.bV5Height = -pixels.height;  // top to bottom
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  std::memcpy(bits, pixels.argb.data(), pixels.argb.size() * sizeof(uint32_t));
  // The mask is unused where the colour bitmap has its alpha channel, but an icon needs one.
  HBITMAP mask = CreateBitmap(pixels.width, pixels.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

}  // namespace

uintptr_t MakePictureIcon(TPicture picture, int width, int height) {
  const char* const* xpm = picture == TPicture::pcLogo     ? sekuvo_xpm
                           : picture == TPicture::pcSecure ? secure_xpm
                                                           : nullptr;
  if (xpm == nullptr) return 0;
  const TPixels pixels = ReadXpm(xpm);
  if (pixels.argb.empty()) return 0;
  HICON original = IconOf(pixels);
  if (original == nullptr) return 0;
  if (pixels.width == width && pixels.height == height)
    return reinterpret_cast<uintptr_t>(original);
  auto* scaled = static_cast<HICON>(CopyImage(original, IMAGE_ICON, width, height, 0));
  DestroyIcon(original);
  return reinterpret_cast<uintptr_t>(scaled);
}

uintptr_t LoadProgramIcon(int width, int height) {
  // Not shared: the caller destroys it like every other icon.
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                           width, height, 0);
  if (icon != nullptr) return reinterpret_cast<uintptr_t>(icon);
  return MakePictureIcon(TPicture::pcLogo, width, height);
}

}  // namespace sekuvo
