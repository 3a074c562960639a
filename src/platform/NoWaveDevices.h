#pragma once
// A wave-device service with no devices at all: what the process has before a backend is installed.

#include "platform/IWaveDeviceService.h"

namespace tesmira::platform
{

class NoWaveDevices : public IWaveDeviceService
{
public:
    int CaptureDeviceCount() const override { return 0; }
    std::string CaptureDeviceName(int) const override { return {}; }
    int PlaybackDeviceCount() const override { return 0; }
    std::string PlaybackDeviceName(int) const override { return {}; }
    std::unique_ptr<IWaveDeviceHandle> OpenCaptureDevice(int, const WaveDeviceFormat&,
                                                         AutoResetEvent&) override
    {
        return nullptr;
    }
    std::unique_ptr<IWaveDeviceHandle> OpenPlaybackDevice(int, const WaveDeviceFormat&,
                                                          AutoResetEvent&) override
    {
        return nullptr;
    }
};

} // namespace tesmira::platform
