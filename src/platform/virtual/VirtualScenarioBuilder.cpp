/*
 * Fills a VirtualScenario through chained calls that return the builder itself. A device must be
 * added before it is set up. Source setters go to the newest capture device and output setters to
 * the newest playback device, whichever kind was added last, while pacing and fault setters follow
 * m_bLastIsCapture to the device just added.
 */
#include "VirtualScenarioBuilder.h"

#include <stdexcept>

namespace tesmira::platform
{

VirtualScenarioBuilder& VirtualScenarioBuilder::Capture(const std::string& name)
{
    VirtualCaptureSpec spec;
    spec.name = name;
    m_scenario.captureDevices.push_back(spec);
    m_bLastIsCapture = true;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::Playback(const std::string& name)
{
    VirtualPlaybackSpec spec;
    spec.name = name;
    m_scenario.playbackDevices.push_back(spec);
    m_bLastIsCapture = false;
    return *this;
}

namespace
{
// The reference leads into the vector and holds only until the next device is added, since
// push_back may move the elements. The check is needed because back() on an empty vector is
// undefined; a setter called too early throws std::logic_error instead.
template <typename Specs> auto& Last(Specs& specs, const char* what)
{
    if (specs.empty())
        throw std::logic_error(std::string("VirtualScenarioBuilder: no ") + what + " device to set up");
    return specs.back();
}
} // namespace

VirtualScenarioBuilder& VirtualScenarioBuilder::Silence()
{
    Last(m_scenario.captureDevices, "capture").source = VirtualCaptureSource{};
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::Tone(double frequency, int amplitude)
{
    VirtualCaptureSource& source = Last(m_scenario.captureDevices, "capture").source;
    // Starting from a fresh source clears what an earlier call left behind, such as the path and
    // loop flag from WavFile.
    source = VirtualCaptureSource{};
    source.kind = VirtualCaptureSource::Kind::Tone;
    source.frequency = frequency;
    source.amplitude = amplitude;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::WavFile(const std::string& path, bool loop)
{
    VirtualCaptureSource& source = Last(m_scenario.captureDevices, "capture").source;
    source = VirtualCaptureSource{};
    source.kind = VirtualCaptureSource::Kind::WavFile;
    source.wavPath = path;
    source.loop = loop;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::ToMemory()
{
    Last(m_scenario.playbackDevices, "playback").output = VirtualPlaybackOutput{};
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::ToWavFile(const std::string& path)
{
    VirtualPlaybackOutput& output = Last(m_scenario.playbackDevices, "playback").output;
    output.kind = VirtualPlaybackOutput::Kind::WavFile;
    output.wavPath = path;
    return *this;
}

// The flag starts as true, so with no device added at all the exception speaks of a missing
// capture device.
VirtualPacing& VirtualScenarioBuilder::LastPacing()
{
    return m_bLastIsCapture ? Last(m_scenario.captureDevices, "capture").pacing
                            : Last(m_scenario.playbackDevices, "playback").pacing;
}

VirtualFaults& VirtualScenarioBuilder::LastFaults()
{
    return m_bLastIsCapture ? Last(m_scenario.captureDevices, "capture").faults
                            : Last(m_scenario.playbackDevices, "playback").faults;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::RealTime()
{
    LastPacing() = VirtualPacing::RealTime;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::Fast()
{
    LastPacing() = VirtualPacing::AsFastAsQueued;
    return *this;
}

// Each fault setter changes its own field only, so several faults can be combined on one device;
// repeating a setter replaces its earlier value.
VirtualScenarioBuilder& VirtualScenarioBuilder::OpenFails()
{
    LastFaults().openFails = true;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::QueueFailsAfter(int blocks)
{
    LastFaults().queueFailsAfter = blocks;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::StopsDeliveringAfter(int blocks)
{
    LastFaults().stopsDeliveringAfter = blocks;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::UnpluggedAfter(int blocks)
{
    LastFaults().unpluggedAfter = blocks;
    return *this;
}

VirtualScenarioBuilder& VirtualScenarioBuilder::BackAfter(int milliseconds)
{
    LastFaults().backAfterMs = milliseconds;
    return *this;
}

} // namespace tesmira::platform
