/*
 * Turns the way a device was lost, or the amount of sound a slow disk cost, into a message for the
 * user, by choosing a fixed text and filling in seconds or a file name where it takes them.
 */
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

std::string SoundLostText(std::uint64_t lostBytes, std::uint32_t bytesPerSecond, const std::string& file)
{
    char seconds[32];
    // 48000 bytes at 32000 per second give "1.50"; a rate of 0 gives "0.00" instead of a division
    // by zero.
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  bytesPerSecond != 0 ? static_cast<double>(lostBytes) / bytesPerSecond : 0.0);
    return FormatWithText(FormatWithText(text::kSoundLostToSlowDisk, seconds).c_str(), file);
}

} // namespace tesmira::audio
