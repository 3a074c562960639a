#pragma once
// Choosing the sound devices at start-up: the --audio option (with "virtual:demo" naming the demo
// speakerphone that ships beside the program: DemoOption.h), and the offer of the demo on a machine
// without any sound device.

#include "DemoOption.h"
#include "platform/IWaveDeviceService.h"
#include "settings/CConfiguration.h"

#include <string>

namespace tesmira::app
{

// True when the user left the choice to us (no --audio, no TESMIRA_AUDIO), the backend in use shows
// no capture device (nothing to record from: a sound server often has a stand-in output but no
// input), and the demo is there to offer.
[[nodiscard]] bool ShouldOfferDemo(const std::string& option, int captureDevices,
                                   const std::string& programFolder);

// With the demo speakerphone, a device name the user has not chosen yet names the demo's first device
// of that direction, so Record and Play work at once. The demo's names stay in memory: saving the
// settings leaves the stored device names alone unless the user picks a demo device in Settings.
void UseDemoDevices(settings::CConfiguration& config, const platform::IWaveDeviceService& devices);

// The question asked before switching to the demo speakerphone.
inline constexpr const char* kOfferDemoText =
    "No recording device was found on this computer.\n\n"
    "Use the demo speakerphone instead? It plays a short speech recording into a virtual microphone, "
    "so you can try recording, saving and playing back.";

} // namespace tesmira::app
