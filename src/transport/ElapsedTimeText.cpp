/*
 * Splits a time into whole units by truncation and prints the remaining seconds with two decimals,
 * in a layout chosen by whether an hour is reached.
 */
#include "ElapsedTimeText.h"

#include <cstdio>

namespace tesmira::transport
{

std::string ElapsedTimeText(float seconds)
{
    // In double precision: a float's hours keep their hundredths only this way.
    const double value = static_cast<double>(seconds);
    char text[64];
    if (value >= 3600.0)
    {
        // For 9781.2, 2 hours leave 2581.2, which holds 43 whole minutes; the remaining 1.2 is
        // padded to five characters, "01.20".
        const int hours = static_cast<int>(value / 3600.0);
        const int minutes = static_cast<int>((value - 3600.0 * hours) / 60.0);
        const double rest = value - 3600.0 * hours - 60.0 * minutes;
        std::snprintf(text, sizeof text, "%i:%02i:%05.2f", hours, minutes, rest);
        return text;
    }
    const int minutes = static_cast<int>(seconds / 60.0f);
    const float rest = seconds - 60.0f * static_cast<float>(minutes);
    std::snprintf(text, sizeof text, "%i:%05.2f", minutes, static_cast<double>(rest));
    return text;
}

} // namespace tesmira::transport
