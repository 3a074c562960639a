#pragma once
// The header of one audio block as a wave device works on it (the desktop's WAVEHDR). The block's
// owner fills in the data pointer and the buffer length; the device sets the bytes recorded and the
// done flag from its own thread, so those two are atomic. A reader that sees the done flag set
// (acquire) also sees the bytes recorded that the device stored before it.

#include <atomic>
#include <cstdint>

namespace tesmira::platform
{

inline constexpr std::uint32_t kWaveHeaderDone = 0x01;     // the device has finished with the block
inline constexpr std::uint32_t kWaveHeaderPrepared = 0x02; // the block is registered with the device
inline constexpr std::uint32_t kWaveHeaderInQueue = 0x10;  // the device holds the block

struct WaveBlockHeader
{
    char* pData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::atomic<std::uint32_t> dwBytesRecorded{0};
    std::uintptr_t dwUser = 0;
    std::atomic<std::uint32_t> dwFlags{0};
    std::uint32_t dwLoops = 0;
    WaveBlockHeader* lpNext = nullptr;
    std::uintptr_t reserved = 0;

    [[nodiscard]] bool IsDone() const
    {
        return (dwFlags.load(std::memory_order_acquire) & kWaveHeaderDone) != 0;
    }
    [[nodiscard]] bool IsPrepared() const
    {
        return (dwFlags.load(std::memory_order_acquire) & kWaveHeaderPrepared) != 0;
    }
    [[nodiscard]] bool IsInQueue() const
    {
        return (dwFlags.load(std::memory_order_acquire) & kWaveHeaderInQueue) != 0;
    }
};

} // namespace tesmira::platform
