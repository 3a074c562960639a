#include "display/DirectPixelLayout.h"

#include <gtest/gtest.h>

namespace tesmira::display
{
namespace
{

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
    return layout;
}

TEST(DirectPixelLayout, OnlyTheXrgbWordsOfTheHostAreSentAsTheyAre)
{
    struct Case
    {
        const char* name;
        void (*change)(XPixelLayout&);
        bool direct;
    };
    const Case cases[] = {
        {"the common desktop", [](XPixelLayout&) {}, true},
        {"a visual with alpha", [](XPixelLayout& l) { l.depth = 32; }, true},
        {"big-endian host and server", [](XPixelLayout& l) { l.serverLeastSignificantFirst = l.hostLittleEndian = false; }, true},
        {"server of the other byte order", [](XPixelLayout& l) { l.serverLeastSignificantFirst = false; }, false},
        {"16-bit colour", [](XPixelLayout& l) { l.depth = 16; l.bitsPerPixel = 16; l.redMask = 0xf800; l.greenMask = 0x07e0; l.blueMask = 0x1f; }, false},
        {"packed 24-bit pixels", [](XPixelLayout& l) { l.bitsPerPixel = 24; }, false},
        {"rows padded to 16 bits", [](XPixelLayout& l) { l.scanlinePad = 16; }, false},
        {"blue and red swapped", [](XPixelLayout& l) { l.redMask = 0xff; l.blueMask = 0xff0000u; }, false},
        {"a palette visual", [](XPixelLayout& l) { l.trueColour = false; }, false},
        {"a 30-bit deep visual", [](XPixelLayout& l) { l.depth = 30; l.redMask = 0x3ff00000u; l.greenMask = 0xffc00u; l.blueMask = 0x3ffu; }, false},
    };
    for (const Case& c : cases)
    {
        XPixelLayout layout = Desktop();
        c.change(layout);
        EXPECT_EQ(IsXrgb32Layout(layout), c.direct) << c.name;
    }
}

} // namespace
} // namespace tesmira::display
