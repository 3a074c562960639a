#include "VirtualDevice.h"

#include <algorithm>
#include <thread>

namespace tesmira::platform
{
namespace
{
constexpr auto kLongestWait = std::chrono::milliseconds(20);
constexpr std::uint32_t kSliceMs = 10;
} // namespace

VirtualDevice::VirtualDevice(Direction direction, const WaveDeviceFormat& format, AutoResetEvent& completion,
                             VirtualPacing pacing, const VirtualFaults& faults,
                             std::shared_ptr<VirtualDeviceState> state)
    : BlockQueueDevice(direction, format, completion), m_pacing(pacing), m_faults(faults), m_state(std::move(state)),
      m_pacer(format.samplesPerSec)
{
}

bool VirtualDevice::IsLost() const
{
    return BlockQueueDevice::IsLost() || m_state->unplugged.load();
}

bool VirtualDevice::AcceptsBlock()
{
    if (m_state->unplugged.load())
        return false;
    if (m_faults.queueFailsAfter >= 0 && m_nAccepted >= m_faults.queueFailsAfter)
        return false;
    ++m_nAccepted;
    return true;
}

std::optional<BlockQueueDevice::TransferResult> VirtualDevice::FaultNow()
{
    if (m_faults.unpluggedAfter >= 0 && CompletedBlocks() >= static_cast<std::uint64_t>(m_faults.unpluggedAfter))
        m_state->unplugged = true;
    if (m_state->unplugged.load())
        return TransferResult::Lost;
    if (m_faults.stopsDeliveringAfter >= 0 &&
        CompletedBlocks() >= static_cast<std::uint64_t>(m_faults.stopsDeliveringAfter))
        return TransferResult::Stalled;
    return std::nullopt;
}

std::size_t VirtualDevice::FramesAllowed(std::size_t wantedFrames)
{
    if (m_pacing == VirtualPacing::AsFastAsQueued)
        return wantedFrames;
    std::uint64_t due = m_pacer.FramesDue();
    // A capture device that had no block to fill for a while overruns, as a real one does: the sound
    // of that time is lost, not delivered late.
    if (GetDirection() == Direction::Capture && due > m_nFramesMoved + Format().samplesPerSec / 10)
    {
        m_pacer.Restart(m_nFramesMoved);
        due = m_nFramesMoved;
    }
    const std::size_t slice = std::max<std::size_t>(1, Format().samplesPerSec * kSliceMs / 1000);
    if (due > m_nFramesMoved)
        return static_cast<std::size_t>(std::min<std::uint64_t>({due - m_nFramesMoved, wantedFrames, slice}));
    const auto wait = std::min<std::chrono::steady_clock::duration>(
        m_pacer.TimeUntil(m_nFramesMoved + std::min(wantedFrames, slice)), kLongestWait);
    std::this_thread::sleep_for(wait);
    return 0;
}

} // namespace tesmira::platform
