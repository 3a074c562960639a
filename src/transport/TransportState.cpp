#include "TransportState.h"

namespace tesmira::transport
{

std::string StatusText(int state)
{
    switch (state)
    {
    case kReady:
        return "Ready";
    case kRecording:
        return "Recording";
    case kReplaying:
        return "Replaying";
    case kPauseRecording:
        return "Pause Recording";
    case kPauseReplaying:
        return "Pause Replaying";
    default:
        return {};
    }
}

std::string ReadyStatusText(bool soundServerGone)
{
    return soundServerGone ? "No sound server" : StatusText(kReady);
}

} // namespace tesmira::transport
