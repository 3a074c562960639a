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
    [[nodiscard]] bool IsLost() const override;

protected:
    VirtualDevice(Direction direction, const WaveDeviceFormat& format, AutoResetEvent& completion,
                  VirtualPacing pacing, const VirtualFaults& faults,
                  std::shared_ptr<VirtualDeviceState> state);

    [[nodiscard]] bool AcceptsBlock() override;

    // The fault that applies now, if any (unplugging marks the device unplugged for good).
    std::optional<TransferResult> FaultNow();
    // How many of `wantedFrames` may move now. With real-time pacing this waits until a slice of
    // them (at most 64 ms of sound) is due and gives it, or gives 0 after a wait no longer than that.
    std::size_t FramesAllowed(std::size_t wantedFrames);
    void RestartClock() { m_pacer.Restart(m_nFramesMoved); }
    void CountMoved(std::size_t frames) { m_nFramesMoved += frames; }
    VirtualDeviceState& State() { return *m_state; }

private:
    // Frames the wall clock allows by now; a capture device left too long without a block overruns.
    std::uint64_t FramesDueNow();

    const VirtualPacing m_pacing;
    const VirtualFaults m_faults;
    std::shared_ptr<VirtualDeviceState> m_state;
    StreamPacer m_pacer;
    std::uint64_t m_nFramesMoved = 0;
    int m_nAccepted = 0;
};

} // namespace tesmira::platform
