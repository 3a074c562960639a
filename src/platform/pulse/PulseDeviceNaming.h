#pragma once
// Which of the sound server's sources and sinks are wave devices, in which order and under which
// product names (see docs/pulse-backend.md, "Devices and names"). Kept apart from the libpulse calls
// so the rules are tested with plain lists.

#include <cstdint>
#include <string>
#include <vector>

namespace tesmira::platform
{

// What the server tells about one source or sink.
struct PulseDeviceInfo
{
    std::uint32_t index = 0;
    std::string name;          // the server's own name, by which streams are opened ("alsa_input.usb-...")
    std::string description;   // what desktops show ("Jabra Speak 510 Mono")
    std::string cardName;      // the alsa.card_name property; empty for a device on no sound card
    bool isMonitor = false;    // a source that is the monitor of a sink
    std::string monitorSource; // a sink's monitor: the source that records what it plays; empty for a source
    std::uint32_t channels = 1;
    std::vector<std::uint32_t> volume; // per channel, 0..PA_VOLUME_NORM is 0..100 %
    bool muted = false;
};

// The product name of a device: the card's name when it belongs to a sound card (the name the ALSA
// backend shows for the same unit), otherwise its description, otherwise its server name; cut to 31
// bytes without splitting a UTF-8 character.
std::string PulseProductName(const PulseDeviceInfo& device);

// The wave devices of one direction from what the server listed: monitors left out, in ascending
// server index.
std::vector<PulseDeviceInfo> PulseWaveDevices(std::vector<PulseDeviceInfo> listed);

} // namespace tesmira::platform
