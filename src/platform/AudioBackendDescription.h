#pragma once
// Which audio backend and sound server the process uses, in words for the user ("sound server:
// PulseAudio (on PipeWire 0.3.65) 15.0.0", "ALSA (no sound server: Connection refused)"). The
// start-up records it when it installs the backend; the About box and the diagnostics show it.

#include <string>

namespace tesmira::platform
{

// Empty until a backend was installed for the process.
std::string ProcessAudioBackendDescription();
void SetProcessAudioBackendDescription(const std::string& description);

} // namespace tesmira::platform
