#pragma once
// The services of the chosen audio backend, made and installed process-wide (CurrentWaveDeviceService)
// for as long as the object lives; the previous services come back when it goes.
//
//     std::string error;
//     AudioBackendChoice choice;
//     if (!ChooseAudioBackend(audioOption, choice, error)) { ... }
//     auto backend = AudioBackend::Install(choice, error);
//     if (!backend) { ... show error ... }

#include "platform/IMixerService.h"
#include "platform/IWaveDeviceService.h"
#include "platform/backends/BackendSelection.h"

#include <memory>
#include <string>

namespace tesmira::platform
{

class AlsaWaveDeviceService;
class PulseConnection;
class PulseWaveDeviceService;
class VirtualWaveDeviceService;

[[nodiscard]] bool InstallProcessAudioBackend(const std::string& commandLineValue, std::string& error);

class AudioBackend
{
public:
    // Null with a message when the backend cannot be made (a scenario that cannot be read, a sound
    // server asked for that does not answer). The automatic choice becomes the sound server when one
    // answers within a second, ALSA otherwise.
    static std::unique_ptr<AudioBackend> Install(const AudioBackendChoice& choice, std::string& error);
    ~AudioBackend();

    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;

    // The backend in use: Pulse, Alsa or Virtual (never Automatic).
    AudioBackendChoice::Kind Kind() const { return m_choice.kind; }
    // For the user: which backend and server are in use ("sound server: PulseAudio (on PipeWire
    // 0.3.65) 15.0.0", "ALSA (no sound server: Connection refused)", "virtual devices: demo.json").
    const std::string& Description() const { return m_description; }
    IWaveDeviceService& WaveDevices() const { return *m_pWaveDevices; }
    // The mixers of the same backend (installed as CurrentMixerService): the ALSA cards' mixers, or
    // the scenario's "mixers".
    IMixerService& Mixers() const { return *m_pMixers; }
    // The backend's own service, or null when the other backend is in use.
    AlsaWaveDeviceService* AlsaWaveDevices() const;
    PulseWaveDeviceService* PulseWaveDevices() const;
    VirtualWaveDeviceService* VirtualWaveDevices() const;

private:
    friend bool InstallProcessAudioBackend(const std::string& commandLineValue, std::string& error);

    explicit AudioBackend(AudioBackendChoice choice) : m_choice(std::move(choice)) {}

    void InstallAlsa();
    void InstallPulse(std::shared_ptr<PulseConnection> connection);

    AudioBackendChoice m_choice;
    std::string m_description;
    std::unique_ptr<IWaveDeviceService> m_pWaveDevices;
    IWaveDeviceService* m_pPreviousWaveDevices = nullptr;
    std::unique_ptr<IMixerService> m_pMixers;
    IMixerService* m_pPreviousMixers = nullptr;
};

// Chooses (command line, then TESMIRA_AUDIO, then automatic) and installs a backend for the rest of
// the process. False with a message when the choice or the scenario is not usable; nothing is
// installed then.
[[nodiscard]] bool
InstallProcessAudioBackend(const std::string& commandLineValue,
                           std::string& error); // Its description is then ProcessAudioBackendDescription
                                                // (platform/AudioBackendDescription.h).

} // namespace tesmira::platform
