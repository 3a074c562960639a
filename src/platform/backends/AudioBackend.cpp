/*
 * Creates the wave device and mixer services for a chosen backend and makes them the current ones.
 * Install builds the pair completely before it replaces anything, so a failure leaves the current
 * services in place. Each backend remembers the services it displaced, and its destructor puts
 * them back if its own are still current. InstallProcessAudioBackend keeps one backend for the
 * process and passes those remembered services on when it replaces it.
 */
#include "AudioBackend.h"

#include "platform/AudioBackendDescription.h"
#include "platform/CurrentMixerService.h"
#include "platform/DebugOutput.h"
#include "platform/IWaveDeviceService.h"
#include "platform/ThreadSafety.h"
#include "platform/alsa/AlsaMixerService.h"
#include "platform/alsa/AlsaWaveDeviceService.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseMixerService.h"
#include "platform/pulse/PulseWaveDeviceService.h"
#include "platform/virtual/VirtualMixerScenarioParser.h"
#include "platform/virtual/VirtualMixerService.h"
#include "platform/virtual/VirtualScenarioFile.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include <filesystem>
#include <mutex>

namespace tesmira::platform
{
void AudioBackend::InstallAlsa()
{
    // Records what was really installed, which differs from the request after a fallback;
    // AlsaWaveDevices relies on it for its cast.
    m_choice.kind = AudioBackendChoice::Kind::Alsa;
    auto alsa = std::make_unique<AlsaWaveDeviceService>();
    // The mixers ask this object for cards through a plain pointer. Moving the unique_ptr below
    // changes the owner but not the address, so the pointer stays good as long as the wave devices
    // live.
    const AlsaWaveDeviceService* devices = alsa.get();
    m_pMixers = std::make_unique<AlsaMixerService>(
        [devices](bool capture, int id)
        { return capture ? devices->CardOfCaptureDevice(id) : devices->CardOfPlaybackDevice(id); });
    m_pWaveDevices = std::move(alsa);
}

void AudioBackend::InstallPulse(std::shared_ptr<PulseConnection> connection)
{
    m_choice.kind = AudioBackendChoice::Kind::Pulse;
    // Read before the connection is moved into the wave device service, after which this pointer
    // is empty.
    m_description = "sound server: " + connection->ServerDescription();
    auto pulse = std::make_unique<PulseWaveDeviceService>(std::move(connection));
    // The mixer service takes the concrete Pulse type, so it is built before the pointer is handed
    // over as the general interface.
    m_pMixers = std::make_unique<PulseMixerService>(*pulse);
    m_pWaveDevices = std::move(pulse);
}

std::unique_ptr<AudioBackend> AudioBackend::Install(const AudioBackendChoice& choice, std::string& error)
{
    std::unique_ptr<AudioBackend> backend(new AudioBackend(choice));
    if (choice.kind == AudioBackendChoice::Kind::Virtual)
    {
        // The scenario file is read twice, for the wave devices and for the mixers; both must load
        // before either service is created.
        VirtualScenario scenario;
        if (!LoadVirtualScenario(choice.scenarioPath, scenario, error))
            return nullptr;
        std::optional<VirtualMixerScenario> mixers = LoadVirtualMixers(choice.scenarioPath, error);
        if (!mixers)
            return nullptr;
        backend->m_pWaveDevices = std::make_unique<VirtualWaveDeviceService>(std::move(scenario));
        backend->m_pMixers = std::make_unique<VirtualMixerService>(std::move(*mixers));
        // Shows just the file name: "/tmp/room.txt" gives "room.txt".
        backend->m_description =
            "virtual devices: " + std::filesystem::path(choice.scenarioPath).filename().string();
    }
    else if (choice.kind == AudioBackendChoice::Kind::Alsa)
    {
        backend->InstallAlsa();
        backend->m_description = "ALSA";
    }
    else
    {
        std::shared_ptr<PulseConnection> connection = PulseConnection::ForProcess();
        std::string why;
        // Reached for an explicit Pulse choice and for one that names no backend. Only the
        // explicit choice turns a failed connection into an error; the other falls back to ALSA.
        if (connection->Connect(why))
        {
            backend->InstallPulse(std::move(connection));
        }
        else if (choice.kind == AudioBackendChoice::Kind::Pulse)
        {
            // A server that refuses the connection (or has no socket) is not running; one that takes
            // it and says nothing does not answer.
            const bool refused = why.rfind("no sound server: ", 0) == 0;
            error = std::string(refused ? "the sound server is not running ("
                                        : "the sound server does not answer (") +
                    connection->LastError() + ")";
            return nullptr;
        }
        else
        {
            backend->InstallAlsa();
            // The reason for the fallback stays in the description, so it shows why the sound
            // server is not used.
            backend->m_description = "ALSA (" + why + ")";
        }
    }
    OutputDebugText("audio: " + backend->m_description + "\n");
    // Both services are complete by now. The setters return the ones they replace, which the
    // destructor needs.
    backend->m_pPreviousWaveDevices = SetCurrentWaveDeviceService(backend->m_pWaveDevices.get());
    backend->m_pPreviousMixers = SetCurrentMixerService(backend->m_pMixers.get());
    return backend;
}

AudioBackend::~AudioBackend()
{
    // Only when ours is still the installed one: a backend installed after it stays.
    if (&CurrentWaveDeviceService() == m_pWaveDevices.get())
        SetCurrentWaveDeviceService(m_pPreviousWaveDevices);
    if (&CurrentMixerService() == m_pMixers.get())
        SetCurrentMixerService(m_pPreviousMixers);
}

// The cast is sound because the kind is matched to the service type created; for another kind the
// answer is null.
AlsaWaveDeviceService* AudioBackend::AlsaWaveDevices() const
{
    return m_choice.kind == AudioBackendChoice::Kind::Alsa
               ? static_cast<AlsaWaveDeviceService*>(m_pWaveDevices.get())
               : nullptr;
}

PulseWaveDeviceService* AudioBackend::PulseWaveDevices() const
{
    return m_choice.kind == AudioBackendChoice::Kind::Pulse
               ? static_cast<PulseWaveDeviceService*>(m_pWaveDevices.get())
               : nullptr;
}

VirtualWaveDeviceService* AudioBackend::VirtualWaveDevices() const
{
    return m_choice.kind == AudioBackendChoice::Kind::Virtual
               ? static_cast<VirtualWaveDeviceService*>(m_pWaveDevices.get())
               : nullptr;
}

bool InstallProcessAudioBackend(const std::string& commandLineValue, std::string& error)
{
    static platform::Mutex mutex;
    static std::unique_ptr<AudioBackend> processBackend GUARDED_BY(mutex);
    AudioBackendChoice choice;
    if (!ChooseAudioBackend(commandLineValue, choice, error))
        return false;
    // If this fails, the function returns before touching the process backend, which stays as it
    // was.
    std::unique_ptr<AudioBackend> backend = AudioBackend::Install(choice, error);
    if (!backend)
        return false;
    platform::MutexLock lock(mutex);
    // A replaced process backend hands down what was installed before it, never itself.
    if (processBackend)
    {
        // The new backend has remembered the services of the one about to be destroyed. If A
        // replaced the services D, and B now replaces A, B takes over D from A and keeps no
        // pointer into A.
        backend->m_pPreviousWaveDevices = processBackend->m_pPreviousWaveDevices;
        backend->m_pPreviousMixers = processBackend->m_pPreviousMixers;
    }
    SetProcessAudioBackendDescription(backend->Description());
    // Destroys the replaced backend. Its services are no longer current, so its destructor leaves
    // the new ones installed.
    processBackend = std::move(backend);
    return true;
}

} // namespace tesmira::platform
