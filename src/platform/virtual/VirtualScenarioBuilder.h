#pragma once
// Puts a virtual scenario together in code. Each setter applies to the device added last:
//   VirtualScenarioBuilder().Capture("Olvek SPEAK 410 USB").Tone(440, 8000).Fast().UnpluggedAfter(3)
//                           .Playback("Olvek SPEAK 410 USB").Build();

#include "platform/virtual/VirtualScenario.h"

#include <string>

namespace tesmira::platform
{

class VirtualScenarioBuilder
{
public:
    VirtualScenarioBuilder& Capture(const std::string& name);
    VirtualScenarioBuilder& Playback(const std::string& name);

    // Capture sources.
    VirtualScenarioBuilder& Silence();
    VirtualScenarioBuilder& Tone(double frequency, int amplitude);
    VirtualScenarioBuilder& WavFile(const std::string& path, bool loop = false);
    // Playback outputs.
    VirtualScenarioBuilder& ToMemory();
    VirtualScenarioBuilder& ToWavFile(const std::string& path);

    VirtualScenarioBuilder& RealTime();
    VirtualScenarioBuilder& Fast();

    VirtualScenarioBuilder& OpenFails();
    VirtualScenarioBuilder& QueueFailsAfter(int blocks);
    VirtualScenarioBuilder& StopsDeliveringAfter(int blocks);
    VirtualScenarioBuilder& UnpluggedAfter(int blocks);
    // After the unplugging, the device is plugged in again `milliseconds` later (once).
    VirtualScenarioBuilder& BackAfter(int milliseconds);

    VirtualScenario Build() const { return m_scenario; }

private:
    VirtualFaults& LastFaults();
    VirtualPacing& LastPacing();

    VirtualScenario m_scenario;
    bool m_bLastIsCapture = true;
};

} // namespace tesmira::platform
