#pragma once
// The transport states (the same values the audio threads poll in the engine's copy) and their
// status texts for the waveform view.

#include "audio/CEngineShared.h"

#include <string>

namespace tesmira::transport
{

inline constexpr int kReady = audio::kStateReady;
inline constexpr int kRecording = audio::kStateRecording;
inline constexpr int kReplaying = audio::kStateReplaying;
inline constexpr int kPauseRecording = audio::kStatePauseRecording;
inline constexpr int kPauseReplaying = audio::kStatePauseReplaying;
inline constexpr int kSeeking = audio::kStateSeeking;

// "Ready", "Recording", "Replaying", "Pause Recording", "Pause Replaying"; empty for Seeking and
// for values that are no state.
std::string StatusText(int state);
// The status while Ready: "Ready", or "No sound server" while the sound server has gone away (short
// enough for the view's large letters; Record and Play say the rest).
std::string ReadyStatusText(bool soundServerGone);

} // namespace tesmira::transport
