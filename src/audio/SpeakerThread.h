#pragma once
// The playback thread's procedure: plays the engine's open WAV file in its own format, optionally
// enhanced, with up to four blocks queued on the playback device; follows the position exchange in
// both directions; at the end of the file loops or asks the window to stop. Ends when its run flag
// is cleared. Returns an exit code (EngineTexts.h).

#include "audio/CAudioThreadContext.h"

#include <memory>

namespace tesmira::audio
{

inline constexpr int kPlaybackBlockCount = 4;

int SpeakerThread(std::shared_ptr<CAudioThreadContext> run);

} // namespace tesmira::audio
