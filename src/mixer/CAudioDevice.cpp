#include "CAudioDevice.h"

#include "platform/IPrompt.h"

#include <cstdio>

namespace tesmira::mixer
{
namespace
{
using platform::MixerResult;

constexpr const char* kFindLineCaption = "FindLineNumber";

// The text shown when the line information of destination `destination` cannot be read.
std::string LineInfoErrorText(MixerResult error, int card, int destination)
{
    const char* format = nullptr;
    switch (error)
    {
    case MixerResult::BadDeviceId:
        format =
            "mixerGetLineInfo Error MMSYSERR_BADDEVICEID %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    case MixerResult::InvalidHandle:
        format =
            "mixerGetLineInfo Error MMSYSERR_INVALHANDLE %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    case MixerResult::NoDriver:
        format =
            "mixerGetLineInfo Error MMSYSERR_NODRIVER %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    case MixerResult::InvalidFlag:
        format =
            "mixerGetLineInfo Error MMSYSERR_INVALFLAG %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    case MixerResult::InvalidParam:
        format =
            "mixerGetLineInfo Error MMSYSERR_INVALPARAM %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    case MixerResult::InvalidLine:
        format = "mixerGetLineInfo Error MIXERR_INVALLINE %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    default:
        // A code without a name of its own still says which mixer and destination failed.
        format = "mixerGetLineInfo Error %d:  m_iCard = %d   mxLine.dwDestination = %d   \n";
        break;
    }
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<int>(error), card, destination);
    return text;
}

// An undefined destination type also counts as playback, so a mixer that does not label its
// speaker line can still be used. An unknown kind matches nothing, which makes FindLineNumber
// return -1.
bool KindMatches(int kind, std::uint32_t componentType)
{
    if (kind == CAudioDevice::kRecording)
        return componentType == platform::kComponentDstWaveIn;
    if (kind == CAudioDevice::kPlayback)
        return componentType == platform::kComponentDstSpeakers ||
               componentType == platform::kComponentDstUndefined;
    return false;
}
} // namespace

CAudioDevice::CAudioDevice(const platform::IWaveDeviceService& waveDevices,
                           const platform::IMixerService& mixers)
    : m_waveDevices(waveDevices), m_mixers(mixers)
{
}

int CAudioDevice::FindWaveInDevice(const std::string& name, bool exact)
{
    return FindDevice(name, exact, true);
}

int CAudioDevice::FindWaveOutDevice(const std::string& name, bool exact)
{
    return FindDevice(name, exact, false);
}

// Returns the mixer number, not the device's index. Without a match the remembered mixer and name
// stay unchanged.
int CAudioDevice::FindDevice(const std::string& name, bool exact, bool capture)
{
    const int count = DeviceCount(capture);
    for (int k = 0; k < count; ++k)
    {
        const std::string productName = DeviceName(capture, k);
        // The exact test is case-sensitive and covers the whole name. The other one accepts any
        // part of it, so "Audio" matches "USB Audio", and an empty name matches the first device.
        const bool matches = exact ? productName == name : productName.find(name) != std::string::npos;
        if (!matches)
            continue;

        // A device whose mixer the service cannot name is taken to be on mixer 0, as are devices
        // whose mixer the rule below cannot settle.
        int mixer = MixerOf(capture, k).value_or(0);
        // Some drivers report mixer 0 for every device although each device has its own mixer:
        // when all devices claim mixer 0 and there are enough mixers, device k is taken to be on mixer k.
        if (k > 0 && mixer == 0)
        {
            bool allOnMixerZero = true;
            for (int j = 0; j < count && allOnMixerZero; ++j)
            {
                const std::optional<int> other = MixerOf(capture, j);
                // One device with an unknown or non-zero mixer is enough to drop the guess. With
                // three devices all reporting 0 and three mixers, a match at k = 2 gets mixer 2;
                // with only two mixers it stays on mixer 0.
                allOnMixerZero = other.has_value() && *other == 0;
            }
            if (allOnMixerZero && m_mixers.MixerCount() > k)
                mixer = k;
        }
        m_iCard = mixer;
        m_strDeviceName = productName;
        return mixer;
    }
    return -1;
}

// The result is the destination's index on the mixer, as CAudioCtrl::Open expects it, not the
// line's identifier.
int CAudioDevice::FindLineNumber(int kind) const
{
    if (m_mixers.MixerCount() <= 0)
        return -1;

    std::uint32_t destinations = 0;
    if (m_mixers.GetDestinationCount(m_iCard, destinations) != MixerResult::NoError)
    {
        platform::ShowMessage("No mixers \n", kFindLineCaption, platform::PromptIcon::None);
        return -1;
    }
    for (std::uint32_t d = 0; d < destinations; ++d)
    {
        platform::MixerLineInfo line;
        const MixerResult result = m_mixers.GetDestinationInfo(m_iCard, static_cast<int>(d), line);
        if (result != MixerResult::NoError)
        {
            platform::ShowMessage(LineInfoErrorText(result, m_iCard, static_cast<int>(d)), kFindLineCaption,
                                  platform::PromptIcon::None);
            // An unreadable destination is reported and skipped, so a later one can still match.
            // Several unreadable ones give one box each.
            continue;
        }
        // The first match wins, so the order in which the mixer lists its destinations decides
        // between two suitable lines.
        if (KindMatches(kind, line.componentType))
            return static_cast<int>(d);
    }
    return -1;
}

int CAudioDevice::DeviceCount(bool capture) const
{
    return capture ? m_waveDevices.CaptureDeviceCount() : m_waveDevices.PlaybackDeviceCount();
}

std::string CAudioDevice::DeviceName(bool capture, int id) const
{
    return capture ? m_waveDevices.CaptureDeviceName(id) : m_waveDevices.PlaybackDeviceName(id);
}

std::optional<int> CAudioDevice::MixerOf(bool capture, int id) const
{
    return capture ? m_mixers.MixerOfCaptureDevice(id) : m_mixers.MixerOfPlaybackDevice(id);
}

} // namespace tesmira::mixer
