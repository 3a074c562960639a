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

// Messages the audio threads post to the window (WM_APP + 1 and WM_APP + 2 on the desktop).
inline constexpr unsigned kStopRequestMessage = 0x8001;
inline constexpr unsigned kBlockArrivedMessage = 0x8002;

} // namespace tesmira::audio
