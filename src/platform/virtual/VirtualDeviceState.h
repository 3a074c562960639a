#pragma once
// What the virtual service and the open virtual devices share about one device: whether it is
// plugged in, and the sound a playback device has played into memory.

#include "platform/WaveDeviceFormat.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace tesmira::platform
{

struct VirtualDeviceState
{
    std::atomic<bool> unplugged{false};
    std::mutex outputMutex;
    std::vector<char> output;     // playback to memory: every byte played, in order
    WaveDeviceFormat outputFormat; // format of the latest opening
};

} // namespace tesmira::platform
