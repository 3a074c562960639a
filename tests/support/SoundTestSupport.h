#pragma once
// What the device tests of every backend share: finding a device by its product name, and a signal
// whose every sample can be found again in a recording.

#include "platform/IWaveDeviceService.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tesmira::test
{

// The id of the capture (playback) device called `name`, or -1; counting reads the list afresh.
inline int FindCaptureDevice(const platform::IWaveDeviceService& service, const std::string& name)
{
    for (int id = 0, n = service.CaptureDeviceCount(); id < n; ++id)
        if (service.CaptureDeviceName(id) == name)
            return id;
    return -1;
}

inline int FindPlaybackDevice(const platform::IWaveDeviceService& service, const std::string& name)
{
    for (int id = 0, n = service.PlaybackDeviceCount(); id < n; ++id)
        if (service.PlaybackDeviceName(id) == name)
            return id;
    return -1;
}

// Low-level noise that never repeats within a test, so finding it in a recording proves every sample
// arrived, in order and unchanged. Never silence, so its start and end are unmistakable.
inline std::vector<std::int16_t> NoisePattern(std::size_t samples, std::uint32_t seed)
{
    std::vector<std::int16_t> pattern(samples);
    std::uint32_t state = seed;
    for (std::int16_t& sample : pattern)
    {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(static_cast<int>(state >> 20) - 2048);
        if (sample == 0)
            sample = 1;
    }
    return pattern;
}

// Raw little-endian 16-bit bytes as samples.
inline std::vector<std::int16_t> AsSamples(const std::vector<char>& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Whether `pattern` stands in `recording` as one unbroken run.
inline bool ContainsRun(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& pattern)
{
    return std::search(recording.begin(), recording.end(), pattern.begin(), pattern.end()) != recording.end();
}

} // namespace tesmira::test
