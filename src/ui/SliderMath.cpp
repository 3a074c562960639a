/*
 * Converts slider positions to times, mixer levels, page steps and sample spans, and formats the
 * texts that go with them. The functions keep no state and work only on their arguments.
 */
#include "SliderMath.h"

#include "transport/ElapsedTimeText.h"

#include <cmath>
#include <cstdio>

namespace tesmira::ui
{

std::string PositionTimeText(int position, std::uint32_t sampleRate, std::uint64_t unitFrames)
{
    // A rate of zero, as without a file, gives time zero instead of a division by zero.
    if (sampleRate == 0)
        return transport::ElapsedTimeText(0.0f);
    if (unitFrames <= 1)
        return transport::ElapsedTimeText(static_cast<float>(position) / static_cast<float>(sampleRate));
    // The product is formed in double, since it can exceed an int: position 96000 in units of 2
    // frames at 48000 Hz gives 4 seconds.
    const double frames = static_cast<double>(position) * static_cast<double>(unitFrames);
    return transport::ElapsedTimeText(static_cast<float>(frames / sampleRate));
}

std::uint32_t VolumeLevelFromPosition(int position)
{
    // Position 50 gives 32767.5, rounded up to 32768; VolumePositionFromLevel turns that back into
    // 50.
    return static_cast<std::uint32_t>(std::floor(position * 65535.0 / 100.0 + 0.5));
}

int VolumePositionFromLevel(std::uint32_t level)
{
    return static_cast<int>(std::floor(level * 100.0 / 65535.0 + 0.5));
}

int PositionPageSize(std::uint32_t sampleRate, std::uint32_t seconds)
{
    const int rate = static_cast<int>(sampleRate);
    // Limits are exclusive: 119 seconds pages by 10 seconds, 120 by 30.
    if (seconds < 120)
        return rate * 10;
    if (seconds < 600)
        return rate * 30;
    if (seconds < 3600)
        return rate * 60;
    return rate * 300;
}

int DisplaySpanSamples(int blockSize, int displayTime)
{
    // Multiplies before halving, so only the final half is dropped: 5 * 3 / 2 is 7.
    return blockSize * displayTime / 2;
}

std::string DisplayTimeTipText(int blockSize, int displayTime, std::uint32_t sampleRate)
{
    const float seconds = sampleRate == 0 ? 0.0f
                                          : static_cast<float>(blockSize) * static_cast<float>(displayTime) *
                                                0.5f / static_cast<float>(sampleRate);
    char text[64];
    if (seconds < 2.0f)
        std::snprintf(text, sizeof text, "%d ms", static_cast<int>(seconds * 1000.0f + 0.5f));
    else
        std::snprintf(text, sizeof text, "%d Seconds", static_cast<int>(seconds + 0.5f));
    return text;
}

} // namespace tesmira::ui
