#pragma once
// The capture thread's procedure: opens the capture device with six blocks queued and, for every
// block filled while the transport records, optionally enhances it, appends it to the recording
// file, updates the elapsed seconds and announces a copy to the window. Ends (closing the device
// and finishing the file) when its run flag is cleared. Returns an exit code (EngineTexts.h).

#include "audio/CAudioThreadContext.h"

#include <memory>

namespace tesmira::audio
{

inline constexpr int kCaptureBlockCount = 6;
// Sleep of an idle turn (run flag set, transport not in the thread's working state).
inline constexpr int kIdleSleepMs = 100;

int MicrophoneThread(std::shared_ptr<CAudioThreadContext> run);

} // namespace tesmira::audio
