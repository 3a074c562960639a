#pragma once
// What the virtual service and the open virtual devices share about one device: whether it is
// plugged in (and when a device its scenario unplugged comes back), and the sound a playback device
// has played into memory.

#include "platform/ThreadSafety.h"
#include "platform/WaveDeviceFormat.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tesmira::platform
{

struct VirtualDeviceState
{
    using Clock = std::chrono::steady_clock;

    std::atomic<bool> unplugged{false};
    // The scenario's unplugging has happened (a device that comes back is unplugged once only).
    std::atomic<bool> scenarioUnplugged{false};
    // When a device the scenario unplugged is plugged in again, in steady-clock ticks; 0: never.
    std::atomic<Clock::rep> backAt{0};

    // The scenario unplugs the device now; it comes back after `backAfterMs` (-1: never).
    void UnplugByScenario(int backAfterMs)
    {
        if (backAfterMs >= 0)
            backAt = (Clock::now() + std::chrono::milliseconds(backAfterMs)).time_since_epoch().count();
        scenarioUnplugged = true;
        unplugged = true;
    }
    // Whether the device is away now: one the scenario unplugged is plugged in again once its time
    // has come, as a unit that re-enumerates shows up again in the device list.
    [[nodiscard]] bool IsAway()
    {
        if (!unplugged.load())
            return false;
        const Clock::rep at = backAt.load();
        if (at == 0 || Clock::now().time_since_epoch().count() < at)
            return true;
        backAt = 0;
        unplugged = false;
        return false;
    }

    platform::Mutex outputMutex;
    std::vector<char> output GUARDED_BY(outputMutex);      // playback to memory: every byte played, in order
    WaveDeviceFormat outputFormat GUARDED_BY(outputMutex); // format of the latest opening
};

} // namespace tesmira::platform
