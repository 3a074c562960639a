#pragma once
// What the virtual capture and playback devices have in common: their faults (queueing refused,
// falling silent, unplugging after a number of blocks) and real-time pacing.

#include "platform/BlockQueueDevice.h"
#include "platform/virtual/StreamPacer.h"
#include "platform/virtual/VirtualDeviceState.h"
#include "platform/virtual/VirtualScenario.h"

#include <memory>
#include <optional>

namespace tesmira::platform
{

class VirtualDevice : public BlockQueueDevice
{
public:
    bool IsLost() const override;

protected:
    VirtualDevice(Direction direction, const WaveDeviceFormat& format, AutoResetEvent& completion,
                  VirtualPacing pacing, const VirtualFaults& faults, std::shared_ptr<VirtualDeviceState> state);

    bool AcceptsBlock() override;

    // The fault that applies now, if any (unplugging marks the device unplugged for good).
    std::optional<TransferResult> FaultNow();
    // How many of `wantedFrames` may move now. With real-time pacing this may wait a little and
    // give 0, and it never gives more than a short slice, so the device stays responsive.
    std::size_t FramesAllowed(std::size_t wantedFrames);
    void RestartClock() { m_pacer.Restart(m_nFramesMoved); }
    void CountMoved(std::size_t frames) { m_nFramesMoved += frames; }
    std::uint64_t FramesMoved() const { return m_nFramesMoved; }
    VirtualDeviceState& State() { return *m_state; }

private:
    const VirtualPacing m_pacing;
    const VirtualFaults m_faults;
    std::shared_ptr<VirtualDeviceState> m_state;
    StreamPacer m_pacer;
    std::uint64_t m_nFramesMoved = 0;
    int m_nAccepted = 0;
};

} // namespace tesmira::platform
