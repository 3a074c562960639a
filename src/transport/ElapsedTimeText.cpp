/*
 * Splits a count of seconds into minutes and a rest, and formats both.
 */
#include "ElapsedTimeText.h"

#include <cstdio>

namespace tesmira::transport
{

std::string ElapsedTimeText(float seconds)
{
    const int minutes = static_cast<int>(seconds / 60.0f);
    const float rest = seconds - 60.0f * static_cast<float>(minutes);
    char text[64];
    // Width 5 includes the point, so 5.25 prints as "05.25".
    std::snprintf(text, sizeof text, "%i:%05.2f", minutes, static_cast<double>(rest));
    return text;
}

} // namespace tesmira::transport
