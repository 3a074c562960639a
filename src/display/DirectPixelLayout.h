#pragma once
// Whether an X server's pixels for a window are laid out as a 32-bit xRGB picture is in memory here,
// so the picture's bytes can go to the server as they are.

#include <cstdint>

namespace tesmira::display
{

struct XPixelLayout
{
    bool serverLeastSignificantFirst = false; // the server's image byte order
    bool hostLittleEndian = false;
    std::uint8_t depth = 0;        // the window's depth
    std::uint8_t bitsPerPixel = 0; // of the server's picture format for that depth
    std::uint8_t scanlinePad = 0;  // bits
    bool trueColour = false;       // the window's visual is TrueColor (or DirectColor)
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    bool bitmapLeastSignificantFirst = false; // the server's bit order in bitmaps
    std::uint8_t bitmapUnit = 0;              // bits
    std::uint8_t bitmapPad = 0;               // bits
};

// True when 0xAARRGGBB words in host order are the server's pixels for the window, byte for byte.
[[nodiscard]] bool IsXrgb32Layout(const XPixelLayout& layout);
// True when a bitmap's rows are bytes whose lowest bit is the leftmost pixel, as PackBitmapRow
// writes them, padded to a whole number of bytes.
[[nodiscard]] bool IsLsbFirstBitmap(const XPixelLayout& layout);
// One bitmap row from `width` pixels: bit x (lowest bit of byte x / 8 first) is set where pixel x is
// not black; the bytes up to the row's padding are left as they are.
void PackBitmapRow(const std::uint32_t* pixels, int width, std::uint8_t* row);
// The bytes of one bitmap row of `width` pixels for the layout's padding.
int BitmapRowBytes(const XPixelLayout& layout, int width);

} // namespace tesmira::display
