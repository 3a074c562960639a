#pragma once
// Taking a finished capture block: look at the block at the ring index; if the device has not
// finished it, wait for the completion event and look again. Only waits that time out count, and
// the count starts at 0 for every block; after `maxTimedOutWaits` of them the capture gives up.
// How many that is follows from the device's patience: three one-second waits for a local device,
// thirty for a sound server that may stall and then deliver everything it kept.

#include "audio/CWaveInDevice.h"

#include <functional>

namespace tesmira::audio
{

enum class CaptureBlockState
{
    Done,       // the block is finished: take it
    Stopped,    // the run flag was cleared during a wait
    DeviceLost, // the device went away: no block will come
    GaveUp,     // too many timed-out waits
};

struct CaptureBlockWait
{
    CaptureBlockState state = CaptureBlockState::Done;
    int timedOutWaits = 0;
};

inline constexpr int kCaptureWaitMs = 1000;
inline constexpr int kCaptureMaxTimedOutWaits = 3;

// The timed-out waits of `waitMs` that add up to `patienceMs` (at least one).
int TimedOutWaitsForPatience(int patienceMs, int waitMs = kCaptureWaitMs);

// `keepRunning` is asked after every wait (the capture run flag, and that the recording is not paused).
CaptureBlockWait WaitForCaptureBlock(CWaveInDevice& device, int index,
                                     const std::function<bool()>& keepRunning, int waitMs = kCaptureWaitMs,
                                     int maxTimedOutWaits = kCaptureMaxTimedOutWaits);

} // namespace tesmira::audio
