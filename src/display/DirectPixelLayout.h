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
    std::uint8_t depth = 0;          // the window's depth
    std::uint8_t bitsPerPixel = 0;   // of the server's picture format for that depth
    std::uint8_t scanlinePad = 0;    // bits
    bool trueColour = false;         // the window's visual is TrueColor (or DirectColor)
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
};

// True when 0xAARRGGBB words in host order are the server's pixels for the window, byte for byte.
bool IsXrgb32Layout(const XPixelLayout& layout);

} // namespace tesmira::display
