/*
 * Checks which X server pixel and bitmap layouts allow rows to be sent without conversion, and how
 * a bitmap row is sized and packed. Each layout case starts from one accepted desktop layout and
 * changes it, so an unexpected answer points to that change.
 */
#include "display/DirectPixelLayout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace tesmira::display
{
namespace
{

// The starting layout, which both checks must accept: 32-bit pixels with red, green and blue in
// the low three bytes, and bitmaps read lowest bit first.
XPixelLayout Desktop()
{
    XPixelLayout layout;
    layout.serverLeastSignificantFirst = true;
    layout.hostLittleEndian = true;
    layout.depth = 24;
    layout.bitsPerPixel = 32;
    layout.scanlinePad = 32;
    layout.trueColour = true;
    layout.redMask = 0x00ff0000u;
    layout.greenMask = 0x0000ff00u;
    layout.blueMask = 0x000000ffu;
    layout.bitmapLeastSignificantFirst = true;
    layout.bitmapUnit = 32;
    layout.bitmapPad = 32;
    return layout;
}

// One change of the common desktop's layout and what a check must answer for it.
struct Case
{
    const char* name;
    // A plain function pointer, so the lambdas in the tables cannot capture anything.
    void (*change)(XPixelLayout&);
    bool direct;
};

template <std::size_t N> void ExpectEach(const Case (&cases)[N], bool (*check)(const XPixelLayout&))
{
    for (const Case& c : cases)
    {
        // Built anew for each case, so that one case's changes do not reach the next.
        XPixelLayout layout = Desktop();
        c.change(layout);
        EXPECT_EQ(check(layout), c.direct) << c.name;
    }
}

TEST(DirectPixelLayout, OnlyTheXrgbWordsOfTheHostAreSentAsTheyAre)
{
    const Case cases[] = {
        {"the common desktop", [](XPixelLayout&) {}, true},
        {"a visual with alpha", [](XPixelLayout& l) { l.depth = 32; }, true},
        {"big-endian host and server",
         [](XPixelLayout& l) { l.serverLeastSignificantFirst = l.hostLittleEndian = false; }, true},
        {"server of the other byte order", [](XPixelLayout& l) { l.serverLeastSignificantFirst = false; },
         false},
        {"16-bit colour",
         [](XPixelLayout& l)
         {
             l.depth = 16;
             l.bitsPerPixel = 16;
             l.redMask = 0xf800;
             l.greenMask = 0x07e0;
             l.blueMask = 0x1f;
         },
         false},
        {"packed 24-bit pixels", [](XPixelLayout& l) { l.bitsPerPixel = 24; }, false},
        {"rows padded to 16 bits", [](XPixelLayout& l) { l.scanlinePad = 16; }, false},
        {"blue and red swapped",
         [](XPixelLayout& l)
         {
             l.redMask = 0xff;
             l.blueMask = 0xff0000u;
         },
         false},
        {"a palette visual", [](XPixelLayout& l) { l.trueColour = false; }, false},
        {"a 30-bit deep visual",
         [](XPixelLayout& l)
         {
             // Pixels still take 32 bits here, so the size alone would let this pass; depth and
             // masks have to be looked at.
             l.depth = 30;
             l.redMask = 0x3ff00000u;
             l.greenMask = 0xffc00u;
             l.blueMask = 0x3ffu;
         },
         false},
    };
    ExpectEach(cases, IsXrgb32Layout);
}

TEST(DirectPixelLayout, BitmapsAreSentLowestBitFirstWhereTheServerReadsThemSo)
{
    const Case cases[] = {
        {"the common desktop", [](XPixelLayout&) {}, true},
        {"byte units on a big-endian server",
         [](XPixelLayout& l)
         {
             // A unit of one byte has no byte order, so the server's no longer matters; with the
             // 32-bit units of the next case it does.
             l.bitmapUnit = 8;
             l.serverLeastSignificantFirst = false;
         },
         true},
        {"32-bit units on a big-endian server",
         [](XPixelLayout& l) { l.serverLeastSignificantFirst = false; }, false},
        {"highest bit first", [](XPixelLayout& l) { l.bitmapLeastSignificantFirst = false; }, false},
        {"rows padded to 64 bits", [](XPixelLayout& l) { l.bitmapPad = 64; }, false},
    };
    ExpectEach(cases, IsLsbFirstBitmap);
    XPixelLayout layout = Desktop();
    // Rows are rounded up to the pad: 1 and 32 pixels fit in 32 bits, 4 bytes, while 33 need 64
    // bits, 8 bytes.
    EXPECT_EQ(BitmapRowBytes(layout, 1), 4);
    EXPECT_EQ(BitmapRowBytes(layout, 32), 4);
    EXPECT_EQ(BitmapRowBytes(layout, 33), 8);
    layout.bitmapPad = 8;
    // With a pad of 8 bits, 9 pixels take 16 bits, 2 bytes.
    EXPECT_EQ(BitmapRowBytes(layout, 9), 2);
}

TEST(DirectPixelLayout, ABitmapRowMarksEveryPixelThatIsNotBlack)
{
    const std::uint32_t black = 0xff000000u;
    const std::uint32_t green = 0xff00ff00u;
    // Black whatever its alpha byte; any colour counts, the last byte is partly used.
    const std::uint32_t pixels[11] = {green, black, 0x00000000u, 0xff000001u, black, black,
                                      black, green, black,       0xff010000u, black};
    // Filled with a pattern so that both stale bits and writes beyond the used bytes show.
    std::uint8_t row[4] = {0xaa, 0xaa, 0xaa, 0xaa};
    PackBitmapRow(pixels, 11, row);
    // The first pixel goes into the lowest bit: 1 + 8 + 128 = 0x89.
    EXPECT_EQ(row[0], 0x89) << "pixels 0, 3 and 7";
    // Pixel 9 is bit 1 of the second byte. Its five bits past pixel 10 come out as 0, not as the
    // old pattern.
    EXPECT_EQ(row[1], 0x02) << "pixel 9";
    EXPECT_EQ(row[2], 0xaa) << "the padding is left alone";
}

} // namespace
} // namespace tesmira::display
