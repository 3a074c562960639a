#include "AudioBackend.h"

#include "platform/IWaveDeviceService.h"
#include "platform/alsa/AlsaWaveDeviceService.h"
#include "platform/virtual/VirtualScenarioFile.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include <mutex>

namespace tesmira::platform
{

std::unique_ptr<AudioBackend> AudioBackend::Install(const AudioBackendChoice& choice, std::string& error)
{
    std::unique_ptr<AudioBackend> backend(new AudioBackend(choice));
    if (choice.kind == AudioBackendChoice::Kind::Virtual)
    {
        VirtualScenario scenario;
        if (!LoadVirtualScenario(choice.scenarioPath, scenario, error))
            return nullptr;
        backend->m_pWaveDevices = std::make_unique<VirtualWaveDeviceService>(std::move(scenario));
    }
    else
    {
        backend->m_pWaveDevices = std::make_unique<AlsaWaveDeviceService>();
    }
    backend->m_pPreviousWaveDevices = SetCurrentWaveDeviceService(backend->m_pWaveDevices.get());
    return backend;
}

AudioBackend::~AudioBackend()
{
    // Only when ours is still the installed one: a backend installed after it stays.
    if (&CurrentWaveDeviceService() == m_pWaveDevices.get())
        SetCurrentWaveDeviceService(m_pPreviousWaveDevices);
}

AlsaWaveDeviceService* AudioBackend::AlsaWaveDevices() const
{
    return m_choice.kind == AudioBackendChoice::Kind::Alsa ? static_cast<AlsaWaveDeviceService*>(m_pWaveDevices.get())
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
    static std::mutex mutex;
    static std::unique_ptr<AudioBackend> processBackend;
    AudioBackendChoice choice;
    if (!ChooseAudioBackend(commandLineValue, choice, error))
        return false;
    std::unique_ptr<AudioBackend> backend = AudioBackend::Install(choice, error);
    if (!backend)
        return false;
    std::lock_guard lock(mutex);
    // A replaced process backend hands down what was installed before it, never itself.
    if (processBackend)
        backend->m_pPreviousWaveDevices = processBackend->m_pPreviousWaveDevices;
    processBackend = std::move(backend);
    return true;
}

} // namespace tesmira::platform
