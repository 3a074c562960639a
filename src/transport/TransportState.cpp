/*
 * Turns a state number into its display text; a state without a case here, such as a newly added
 * one, gets an empty string.
 */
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

} // namespace tesmira::transport
