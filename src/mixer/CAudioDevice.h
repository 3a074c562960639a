#pragma once
// Ties a wave device, known only by its product name, to the mixer that controls it, and finds on
// that mixer the destination line that carries the device's signal. A short-lived object: made on the
// stack, asked one or two questions, dropped. It keeps no mixer open; mixers go by number.

#include "platform/IMixerService.h"
#include "platform/IWaveDeviceService.h"

#include <optional>
#include <string>

namespace tesmira::mixer
{

class CAudioDevice
{
public:
    // Destination kinds of FindLineNumber.
    static constexpr int kRecording = 0;
    static constexpr int kPlayback = 1;

    CAudioDevice(const platform::IWaveDeviceService& waveDevices, const platform::IMixerService& mixers);
    virtual ~CAudioDevice() = default;

    // The mixer of the first capture (playback) device whose product name equals `name` (exact) or
    // contains it; -1 when none matches. A match remembers the mixer and the device's product name.
    int FindWaveInDevice(const std::string& name, bool exact);
    int FindWaveOutDevice(const std::string& name, bool exact);

    // The first destination line of the remembered mixer that carries `kind`, or -1. Reports unreadable
    // mixers and lines in message boxes (caption "FindLineNumber").
    int FindLineNumber(int kind) const;

    int Card() const { return m_iCard; }
    const std::string& DeviceName() const { return m_strDeviceName; }

private:
    int FindDevice(const std::string& name, bool exact, bool capture);
    int DeviceCount(bool capture) const;
    std::string DeviceName(bool capture, int id) const;
    std::optional<int> MixerOf(bool capture, int id) const;

    const platform::IWaveDeviceService& m_waveDevices;
    const platform::IMixerService& m_mixers;
    int m_iCard = 0;
    std::string m_strDeviceName;
};

} // namespace tesmira::mixer
