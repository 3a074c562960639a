#pragma once
// The capture thread's procedure: opens the capture device with six blocks queued and, for every
// block filled while the transport records, optionally enhances it, hands it to the recording file's
// write-behind, updates the elapsed seconds and announces a copy to the window. A pause stops the
// device until the recording resumes. Ends (closing the device and finishing the file) when its run
// flag is cleared, or on its own, asking the window to stop, when the device goes away or delivers
// nothing for its patience. Returns an exit code (EngineTexts.h).

#include "audio/CAudioThreadContext.h"

#include <memory>

namespace tesmira::audio
{

inline constexpr int kCaptureBlockCount = 6;
// Sleep of an idle turn (run flag set, transport not in the thread's working state).
inline constexpr int kIdleSleepMs = 100;

int MicrophoneThread(std::shared_ptr<CAudioThreadContext> run);

} // namespace tesmira::audio
