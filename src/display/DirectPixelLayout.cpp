#include "DirectPixelLayout.h"

namespace tesmira::display
{

bool IsXrgb32Layout(const XPixelLayout& layout)
{
    // Depth 24 is the common desktop visual; 32 is the one with alpha, which takes our opaque pixels
    // as they are.
    // The picture's words in host order are the server's words in its order when the two orders agree.
    return layout.serverLeastSignificantFirst == layout.hostLittleEndian &&
           (layout.depth == 24 || layout.depth == 32) && layout.bitsPerPixel == 32 && layout.scanlinePad == 32 &&
           layout.trueColour && layout.redMask == 0x00ff0000u && layout.greenMask == 0x0000ff00u &&
           layout.blueMask == 0x000000ffu;
}

} // namespace tesmira::display
