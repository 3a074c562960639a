/*
 * Finds the peak level of a block of samples and formats it, with the elapsed time, as a line of
 * text for the terminal.
 */
#include "ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tesmira::cli
{

std::optional<double> PeakDbfs(const std::uint8_t* bytes, std::size_t count)
{
    int peak = 0;
    // Testing i + 1 leaves out an odd last byte and copes with a count of 0.
    for (std::size_t i = 0; i + 1 < count; i += 2)
    {
        const auto sample = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    // The logarithm of 0 has no finite value, so silence is reported as no level.
    if (peak == 0)
        return std::nullopt;
    return 20.0 * std::log10(peak / 32768.0);
}

std::string ProgressLine(float seconds, bool withLevel, std::optional<double> levelDbfs)
{
    // The window's time text: minutes, then seconds with two decimals.
    const int minutes = static_cast<int>(seconds / 60);
    char text[96];
    std::snprintf(text, sizeof text, "%i:%05.2f", minutes, static_cast<double>(seconds - 60.0f * minutes));
    std::string line = text;
    if (!withLevel)
        return line;

    int filled = 0;
    if (levelDbfs)
    {
        std::snprintf(text, sizeof text, "  %6.1f dBFS ", *levelDbfs);
        // Maps the floor to 0 and full scale to 1: -30 dBFS gives 30 / 60 = 0.5, so 10 of 20
        // cells. The clamp keeps quieter levels from giving a negative count.
        const double share = (*levelDbfs - kMeterFloorDb) / -kMeterFloorDb;
        filled = static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * kMeterWidth));
    }
    else
    {
        std::snprintf(text, sizeof text, "  %6s dBFS ", "-inf");
    }
    line += text;
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kMeterWidth - filled), '-');
    line += ']';
    return line;
}

} // namespace tesmira::cli
