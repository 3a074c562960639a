#include "KnownDeviceResolution.h"

#include "CAudioDevice.h"

#include <string>

namespace tesmira::mixer
{
namespace
{
bool Search(CAudioDevice& device, bool capture, std::string_view name, bool exact)
{
    const std::string text(name);
    return (capture ? device.FindWaveInDevice(text, exact) : device.FindWaveOutDevice(text, exact)) != -1;
}

// Finds a device on one side from the other side's found name: the whole name, its first
// `prefixLength` characters, then the first known model that the name contains (with its fallback).
bool DeriveFromOtherSide(CAudioDevice& device, bool capture, const std::string& otherName,
                         std::size_t prefixLength)
{
    if (Search(device, capture, otherName, false))
        return true;
    if (Search(device, capture, otherName.substr(0, prefixLength), false))
        return true;
    for (const KnownModel& model : kKnownModels)
    {
        if (otherName.find(model.text) == std::string::npos)
            continue;
        // Only the first model the name contains is tried.
        if (Search(device, capture, model.text, false))
            return true;
        return !model.fallback.empty() && Search(device, capture, model.fallback, false);
    }
    return false;
}

bool SearchKnownNames(CAudioDevice& device, bool capture)
{
    for (std::string_view name : kKnownNames)
    {
        if (Search(device, capture, name, false))
            return true;
    }
    return false;
}
} // namespace

void ResolveKnownDevices(settings::CConfiguration& config, const platform::IWaveDeviceService& waveDevices,
                         const platform::IMixerService& mixers)
{
    constexpr bool kCapture = true;
    constexpr bool kPlaybackSide = false;
    CAudioDevice capture(waveDevices, mixers);
    CAudioDevice playback(waveDevices, mixers);

    bool captureFound = Search(capture, kCapture, config.RecordingDevice, true);
    bool playbackFound = Search(playback, kPlaybackSide, config.PlaybackDevice, true);
    if (captureFound && playbackFound)
    {
        config.RecordingDevice = capture.DeviceName();
        config.PlaybackDevice = playback.DeviceName();
        return;
    }

    if (!captureFound && playbackFound)
    {
        const std::string playbackName = playback.DeviceName();
        if (DeriveFromOtherSide(capture, kCapture, playbackName, kCapturePrefixLength))
        {
            config.RecordingDevice = capture.DeviceName();
            config.PlaybackDevice = playbackName;
            return;
        }
    }

    // Reached with the playback side missing too, or when nothing could be derived from its name.
    if (!captureFound)
        captureFound = SearchKnownNames(capture, kCapture);

    if (!playbackFound)
    {
        if (captureFound)
        {
            const std::string captureName = capture.DeviceName();
            if (DeriveFromOtherSide(playback, kPlaybackSide, captureName, kPlaybackPrefixLength))
            {
                config.PlaybackDevice = playback.DeviceName();
                config.RecordingDevice = captureName;
                return;
            }
        }
        playbackFound = SearchKnownNames(playback, kPlaybackSide);
    }

    // A side that is still not found keeps its configured name, so the user's choice survives a
    // start without the device.
    if (playbackFound)
        config.PlaybackDevice = playback.DeviceName();
    if (captureFound)
        config.RecordingDevice = capture.DeviceName();
}

} // namespace tesmira::mixer
