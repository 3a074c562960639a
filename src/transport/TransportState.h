#pragma once
// The transport's state (the one type the window, the transport and the engine share) and its
// status texts for the waveform view.

#include "platform/TransportStateType.h"

#include <string>

namespace tesmira::transport
{

using platform::TransportState;

// "Ready", "Recording", "Replaying", "Pause Recording", "Pause Replaying"; empty for Seeking.
std::string StatusText(TransportState state);
// The status while Ready: "Ready", or "No sound server" while the sound server has gone away (short
// enough for the view's large letters; Record and Play say the rest).
std::string ReadyStatusText(bool soundServerGone);

} // namespace tesmira::transport
