#pragma once
// The block size rule shared by the audio threads and the main window, and the two thread messages.

#include <cstdint>

namespace tesmira::audio
{

// Bytes per audio block for a sample rate: below 12000 → 1024, below 18000 → 2048,
// below 36000 → 4096, otherwise 8192 (the size of the engine's display buffer).
constexpr int BlockSizeForRate(std::uint32_t samplesPerSec)
{
    if (samplesPerSec < 12000)
        return 1024;
    if (samplesPerSec < 18000)
        return 2048;
    if (samplesPerSec < 36000)
        return 4096;
    return 8192;
}

inline constexpr int kMaxBlockBytes = 8192;

} // namespace tesmira::audio
