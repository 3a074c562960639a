#include "PulseReconnection.h"

#include <algorithm>

namespace tesmira::platform
{
namespace
{
constexpr std::chrono::milliseconds kFirstDelay{250};
constexpr std::chrono::milliseconds kLongestDelay{2000};
// 250 + 500 + 1000 ms, then every two seconds: a little over five minutes in all.
constexpr int kAttempts = 153;
} // namespace

std::optional<std::chrono::milliseconds> PulseReconnectDelay(int attempt)
{
    if (attempt < 0 || attempt >= kAttempts)
        return std::nullopt;
    // Doubling stops long before the shift could overflow.
    const int doublings = std::min(attempt, 4);
    return std::min(kFirstDelay * (1 << doublings), kLongestDelay);
}

std::string PulseServerNotRunningText(const std::string& reason)
{
    return "The sound server is not running (" + (reason.empty() ? std::string("no answer") : reason) +
           "). Start the desktop's sound service (PipeWire or PulseAudio) again, for example with "
           "\"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\", or log out and in again. "
           "The window finds it by itself once it runs; then try again.";
}

} // namespace tesmira::platform
