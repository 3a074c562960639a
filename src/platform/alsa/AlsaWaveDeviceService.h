#pragma once
// The ALSA wave devices: in each direction first the PCM devices of the sound cards (cards and
// devices in ascending order, named after the card, see AlsaDeviceNaming), then the user-defined
// PCMs that ALSA's name hints list with a description and a direction ("|IOIDInput" or
// "|IOIDOutput"), named after their description. Card devices are opened through the plug layer
// (plughw), hint PCMs by their name, so any card takes 16 kHz mono 16-bit.
//
// The list is read again whenever a count is asked for (the start of every device search), so a
// unit plugged in between two recordings is seen; names and opening use the list last read.

#include "platform/IWaveDeviceService.h"

#include <mutex>
#include <string>
#include <vector>

namespace tesmira::platform
{

class AlsaWaveDeviceService : public IWaveDeviceService
{
public:
    AlsaWaveDeviceService();

    int CaptureDeviceCount() const override;
    std::string CaptureDeviceName(int id) const override;
    int PlaybackDeviceCount() const override;
    std::string PlaybackDeviceName(int id) const override;
    std::unique_ptr<IWaveDeviceHandle> OpenCaptureDevice(int id, const WaveDeviceFormat& format,
                                                         AutoResetEvent& completion) override;
    std::unique_ptr<IWaveDeviceHandle> OpenPlaybackDevice(int id, const WaveDeviceFormat& format,
                                                          AutoResetEvent& completion) override;

    // The ALSA card a device belongs to, or -1 (a user-defined PCM, an unknown id). For the mixers.
    int CardOfCaptureDevice(int id) const;
    int CardOfPlaybackDevice(int id) const;
    // The ALSA PCM name a device is opened by ("plughw:1,0", "tesmira_capture"); empty for an unknown id.
    std::string PcmNameOfCaptureDevice(int id) const;
    std::string PcmNameOfPlaybackDevice(int id) const;

    // Reads the device list again.
    void Refresh() const;

private:
    struct Entry
    {
        std::string name;
        std::string pcmName;
        int card = -1;
    };

    const Entry* Find(const std::vector<Entry>& entries, int id) const;
    void RefreshLocked() const;

    mutable std::mutex m_mutex;
    mutable std::vector<Entry> m_capture;
    mutable std::vector<Entry> m_playback;
};

} // namespace tesmira::platform
