#include "VirtualDevice.h"

#include <algorithm>
#include <thread>

namespace tesmira::platform
{
namespace
{
// The most sound one wake-up of the device thread moves, as a sound server hands a reader 64 ms
// fragments: a paced device sleeps until a whole slice (or the rest of the block, if less) is due
// and then moves it at once, so recording wakes the thread once per block rather than every few
// milliseconds. It is also the longest the device thread sleeps, so commands wait no longer.
constexpr std::uint32_t kSliceMs = 64;
constexpr auto kLongestWait = std::chrono::milliseconds(kSliceMs);
// How late the device thread may come, beyond a whole slice, before a capture device overruns.
constexpr std::uint32_t kOverrunMs = 100;
} // namespace

VirtualDevice::VirtualDevice(Direction direction, const WaveDeviceFormat& format, AutoResetEvent& completion,
                             VirtualPacing pacing, const VirtualFaults& faults,
                             std::shared_ptr<VirtualDeviceState> state)
    : BlockQueueDevice(direction, format, completion), m_pacing(pacing), m_faults(faults),
      m_state(std::move(state)), m_pacer(format.samplesPerSec)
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
    // A device that comes back is unplugged once only, not again at every opening.
    if (m_faults.unpluggedAfter >= 0 &&
        CompletedBlocks() >= static_cast<std::uint64_t>(m_faults.unpluggedAfter) &&
        !(m_faults.backAfterMs >= 0 && m_state->scenarioUnplugged.load()))
        m_state->UnplugByScenario(m_faults.backAfterMs);
    if (m_state->unplugged.load())
        return TransferResult::Lost;
    if (m_faults.stopsDeliveringAfter >= 0 &&
        CompletedBlocks() >= static_cast<std::uint64_t>(m_faults.stopsDeliveringAfter))
        return TransferResult::Stalled;
    return std::nullopt;
}

std::uint64_t VirtualDevice::FramesDueNow()
{
    const std::uint64_t rate = Format().samplesPerSec;
    std::uint64_t due = m_pacer.FramesDue();
    // A capture device that had no block to fill for a while overruns, as a real one does: the sound
    // of that time is lost, not delivered late.
    if (GetDirection() == Direction::Capture && due > m_nFramesMoved + rate * (kSliceMs + kOverrunMs) / 1000)
    {
        m_pacer.Restart(m_nFramesMoved);
        due = m_nFramesMoved;
    }
    return due;
}

std::size_t VirtualDevice::FramesAllowed(std::size_t wantedFrames)
{
    if (m_pacing == VirtualPacing::AsFastAsQueued)
        return wantedFrames;
    const std::size_t longest = std::max<std::size_t>(1, Format().samplesPerSec * kSliceMs / 1000);
    const std::size_t slice = std::clamp<std::size_t>(wantedFrames, 1, longest);
    std::uint64_t due = FramesDueNow();
    if (due < m_nFramesMoved + slice)
    {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            m_pacer.TimeUntil(m_nFramesMoved + slice), kLongestWait));
        due = FramesDueNow();
    }
    if (due <= m_nFramesMoved)
        return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>({due - m_nFramesMoved, wantedFrames, slice}));
}

} // namespace tesmira::platform
