#pragma once
// The transport's state: the window holds it, the transport changes it, the engine keeps a copy its
// audio threads poll and the mixer sets the speaker's line input by it. The numbers are the ones the
// window has always used (Seeking is 6: 5 was never a state).

namespace tesmira::platform
{

enum class TransportState : int
{
    Ready = 0,
    Recording = 1,
    Replaying = 2,
    PauseRecording = 3,
    PauseReplaying = 4,
    Seeking = 6,
};

} // namespace tesmira::platform
