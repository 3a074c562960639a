#include "AudioStartup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tesmira::app
{

void UseDemoDevices(settings::CConfiguration& config, const platform::IWaveDeviceService& devices)
{
    // The demo's devices exist only while the demo runs: however its names reach the record (here,
    // or through the device resolution at a start), a later start on real hardware must still find
    // the names the user chose. They are stored only when the user picks them in Settings.
    std::vector<std::string> demoNames;
    for (int id = 0; id < devices.CaptureDeviceCount(); ++id)
        demoNames.push_back(devices.CaptureDeviceName(id));
    for (int id = 0; id < devices.PlaybackDeviceCount(); ++id)
        demoNames.push_back(devices.PlaybackDeviceName(id));
    config.RunOnlyRecordingDevices = demoNames;
    config.RunOnlyPlaybackDevices = demoNames;
    if (config.RecordingDevice.empty() && devices.CaptureDeviceCount() > 0)
        config.RecordingDevice = devices.CaptureDeviceName(0);
    if (config.PlaybackDevice.empty() && devices.PlaybackDeviceCount() > 0)
        config.PlaybackDevice = devices.PlaybackDeviceName(0);
}

bool ShouldOfferDemo(const std::string& option, int captureDevices, const std::string& programFolder)
{
    const char* environment = std::getenv("TESMIRA_AUDIO");
    if (!option.empty() || (environment != nullptr && *environment != '\0'))
        return false;
    if (captureDevices > 0)
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(DemoScenarioPath(programFolder), error);
}

} // namespace tesmira::app
