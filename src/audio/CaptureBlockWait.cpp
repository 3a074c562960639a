#include "CaptureBlockWait.h"

#include <algorithm>

namespace tesmira::audio
{

int TimedOutWaitsForPatience(int patienceMs, int waitMs)
{
    if (waitMs <= 0)
        return 1;
    return std::max(1, (patienceMs + waitMs - 1) / waitMs);
}

CaptureBlockWait WaitForCaptureBlock(CWaveInDevice& device, int index,
                                     const std::function<bool()>& keepRunning, int waitMs,
                                     int maxTimedOutWaits)
{
    CaptureBlockWait wait;
    CWaveBlock* block = device.GetBlock(index);
    for (;;)
    {
        if (block != nullptr && block->IsDone())
        {
            wait.state = CaptureBlockState::Done;
            return wait;
        }
        if (device.IsLost())
        {
            // The device may have finished this block just before it went: the block then counts,
            // or its sound would be lost from the recording.
            wait.state =
                block != nullptr && block->IsDone() ? CaptureBlockState::Done : CaptureBlockState::DeviceLost;
            return wait;
        }
        if (wait.timedOutWaits >= maxTimedOutWaits)
        {
            wait.state = CaptureBlockState::GaveUp;
            return wait;
        }
        if (!device.WaitForEvent(waitMs))
            ++wait.timedOutWaits;
        if (keepRunning && !keepRunning())
        {
            wait.state = CaptureBlockState::Stopped;
            return wait;
        }
    }
}

} // namespace tesmira::audio
