#include "DeviceLossText.h"

#include "audio/EngineTexts.h"
#include "audio/TextFormat.h"

#include <cstdio>

namespace tesmira::audio
{

std::string CaptureEndText(platform::DeviceLoss loss, int patienceMs, bool anyBlockTaken)
{
    // Rounds up to whole seconds: 2500 ms gives 3, and 3000 ms stays 3.
    const int seconds = (patienceMs + 999) / 1000;
    switch (loss)
    {
    case platform::DeviceLoss::Removed:
        return text::kMicrophoneDisconnected;
    case platform::DeviceLoss::FarEndRemoved:
        return text::kSpeakerDisconnectedWhileRecording;
    case platform::DeviceLoss::ServerGone:
        return text::kServerGoneWhileRecording;
    case platform::DeviceLoss::ServerSilent:
        return FormatWithNumber(text::kServerSilentWhileRecording, seconds);
    case platform::DeviceLoss::None:
        break;
    }
    // Reached only without a reported loss; a known loss keeps its own text even when no block was
    // taken.
    if (!anyBlockTaken)
        return text::kUnableToOpenMicrophone;
    return FormatWithNumber(text::kMicrophoneStoppedDelivering, seconds);
}

std::string PlaybackLossText(platform::DeviceLoss loss)
{
    switch (loss)
    {
    case platform::DeviceLoss::ServerGone:
        return text::kServerGoneWhilePlaying;
    case platform::DeviceLoss::ServerSilent:
        return text::kServerSilentWhilePlaying;
    case platform::DeviceLoss::Removed:
    case platform::DeviceLoss::FarEndRemoved:
    case platform::DeviceLoss::None:
        break;
    }
    return text::kSpeakerDisconnected;
}

namespace
{
std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}
} // namespace

std::string DeviceAwayText(const platform::SilencedStretches& gaps, std::uint32_t rate, bool farEnd)
{
    const std::string who = farEnd ? text::kAwayMicrophoneOrFarEnd : text::kAwayMicrophone;
    const std::string seconds = Seconds(rate != 0 ? static_cast<double>(gaps.frames) / rate : 0.0);
    if (gaps.count <= 1)
        return FormatWithText(FormatWithText(text::kDeviceAwayOnce, who).c_str(), seconds);
    return FormatWithText(
        FormatWithNumber(FormatWithText(text::kDeviceAwayTimes, who).c_str(), static_cast<int>(gaps.count))
            .c_str(),
        seconds);
}

std::string SoundLostText(std::uint64_t lostBytes, std::uint32_t bytesPerSecond, const std::string& file)
{
    const std::string seconds =
        Seconds(bytesPerSecond != 0 ? static_cast<double>(lostBytes) / bytesPerSecond : 0.0);
    return FormatWithText(FormatWithText(text::kSoundLostToSlowDisk, seconds).c_str(), file);
}

} // namespace tesmira::audio
