/*
 * Turns a transport state into its status words, with a notice in place of the Ready text when the
 * sound server is gone.
 */
#include "TransportState.h"

namespace tesmira::transport
{

std::string StatusText(TransportState state)
{
    // Without a default the compiler can warn of a state left out here.
    switch (state)
    {
    case TransportState::Ready:
        return "Ready";
    case TransportState::Recording:
        return "Recording";
    case TransportState::Replaying:
        return "Replaying";
    case TransportState::PauseRecording:
        return "Pause Recording";
    case TransportState::PauseReplaying:
        return "Pause Replaying";
    case TransportState::Seeking:
        break;
    }
    return {};
}

std::string ReadyStatusText(bool soundServerGone)
{
    return soundServerGone ? "No sound server" : StatusText(TransportState::Ready);
}

} // namespace tesmira::transport
