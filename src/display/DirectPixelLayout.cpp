#include "DirectPixelLayout.h"

namespace tesmira::display
{

bool IsXrgb32Layout(const XPixelLayout& layout)
{
    // Depth 24 is the common desktop visual; 32 is the one with alpha, which takes our opaque pixels
    // as they are.
    // The picture's words in host order are the server's words in its order when the two orders agree.
    return layout.serverLeastSignificantFirst == layout.hostLittleEndian &&
           (layout.depth == 24 || layout.depth == 32) && layout.bitsPerPixel == 32 &&
           layout.scanlinePad == 32 && layout.trueColour && layout.redMask == 0x00ff0000u &&
           layout.greenMask == 0x0000ff00u && layout.blueMask == 0x000000ffu;
}

bool IsLsbFirstBitmap(const XPixelLayout& layout)
{
    // With units wider than a byte, the units' bytes follow the server's byte order: least
    // significant first keeps the lowest bits in the first byte.
    return layout.bitmapLeastSignificantFirst &&
           (layout.bitmapUnit == 8 || layout.serverLeastSignificantFirst) &&
           (layout.bitmapPad == 8 || layout.bitmapPad == 16 || layout.bitmapPad == 32);
}

void PackBitmapRow(const std::uint32_t* pixels, int width, std::uint8_t* row)
{
    for (int x = 0; x < width; x += 8)
    {
        std::uint8_t bits = 0;
        for (int b = 0; b < 8 && x + b < width; ++b)
            bits |= static_cast<std::uint8_t>(((pixels[x + b] & 0x00ffffffu) != 0 ? 1u : 0u) << b);
        row[x / 8] = bits;
    }
}

int BitmapRowBytes(const XPixelLayout& layout, int width)
{
    const int pad = layout.bitmapPad > 0 ? layout.bitmapPad : 8;
    return (width + pad - 1) / pad * pad / 8;
}

} // namespace tesmira::display
