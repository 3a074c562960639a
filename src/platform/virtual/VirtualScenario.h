#pragma once
// What the virtual wave devices are and how they behave: names, what a capture device delivers,
// where a playback device's sound goes, how fast, and which faults it shows. Read from a scenario
// file (VirtualScenarioFile) or put together in tests (VirtualScenarioBuilder).

#include <string>
#include <vector>

namespace tesmira::platform
{

enum class VirtualPacing
{
    RealTime,      // blocks take as long as their sound lasts
    AsFastAsQueued // a block is finished as soon as it is handed over
};

struct VirtualFaults
{
    bool openFails = false;
    int queueFailsAfter =
        -1; // hand-overs accepted per opening before every further one fails; -1: never fails
    int stopsDeliveringAfter = -1; // blocks finished per opening before the device falls silent; -1: never
    int unpluggedAfter = -1;       // blocks finished before the device is unplugged; -1: never
    // With unpluggedAfter: the device is plugged in again this many milliseconds after it was
    // unplugged, and then stays (it is unplugged once only); -1: it stays away.
    int backAfterMs = -1;
};

struct VirtualCaptureSource
{
    enum class Kind
    {
        Silence,
        Tone,
        WavFile,
    };
    Kind kind = Kind::Silence;
    double frequency = 1000.0; // tone: hertz
    int amplitude = 8000;      // tone: peak, in 16-bit sample units
    std::string wavPath;       // WAV file: 16-bit or 8-bit PCM in the format the device is opened in
    bool loop = false;         // WAV file: start again at the end instead of falling silent
};

struct VirtualCaptureSpec
{
    std::string name;
    VirtualCaptureSource source;
    VirtualPacing pacing = VirtualPacing::RealTime;
    VirtualFaults faults;
};

struct VirtualPlaybackOutput
{
    enum class Kind
    {
        Memory, // kept in the service for inspection
        WavFile,
    };
    Kind kind = Kind::Memory;
    std::string wavPath; // rewritten at every opening
};

struct VirtualPlaybackSpec
{
    std::string name;
    VirtualPlaybackOutput output;
    VirtualPacing pacing = VirtualPacing::RealTime;
    VirtualFaults faults;
};

struct VirtualScenario
{
    std::vector<VirtualCaptureSpec> captureDevices;
    std::vector<VirtualPlaybackSpec> playbackDevices;
};

} // namespace tesmira::platform
