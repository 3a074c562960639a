/*
 * Presents the devices of a scenario as numbered wave devices. Each device's description is paired
 * with a shared state, which is also handed to the device when it is opened; through it the
 * service learns whether the device is away and what was played. Ids are worked out anew on every
 * call from the devices present at that moment, so an id may mean another device once one has come
 * or gone. The methods that take a name search all devices of their direction, away or not.
 */
#include "VirtualWaveDeviceService.h"

#include "platform/DebugOutput.h"
#include "platform/virtual/VirtualCaptureDevice.h"
#include "platform/virtual/VirtualPlaybackDevice.h"

namespace tesmira::platform
{

VirtualWaveDeviceService::VirtualWaveDeviceService(VirtualScenario scenario)
{
    for (VirtualCaptureSpec& spec : scenario.captureDevices)
    {
        // The lookups by name compare with the shortened name, so a caller passing a longer
        // original finds nothing.
        spec.name = spec.name.substr(0, kMaxDeviceNameLength);
        m_capture.push_back({std::move(spec), std::make_shared<VirtualDeviceState>()});
    }
    for (VirtualPlaybackSpec& spec : scenario.playbackDevices)
    {
        spec.name = spec.name.substr(0, kMaxDeviceNameLength);
        m_playback.push_back({std::move(spec), std::make_shared<VirtualDeviceState>()});
    }
}

// Counts `id` down over the devices that are present. With A, B (away) and C, id 1 passes A, skips
// B and returns C; id 2 gives null. The pointer leads into the service's own vector, which keeps
// its size after construction.
template <typename Spec>
const VirtualWaveDeviceService::Entry<Spec>*
VirtualWaveDeviceService::PresentEntry(const std::vector<Entry<Spec>>& entries, int id)
{
    if (id < 0)
        return nullptr;
    for (const Entry<Spec>& entry : entries)
    {
        if (entry.state->IsAway())
            continue;
        if (id-- == 0)
            return &entry;
    }
    return nullptr;
}

// Must skip the same devices as PresentEntry, so that the ids 0 to count - 1 are the ones that
// resolve. A device may still leave between the two calls, hence the null checks in the callers.
template <typename Spec> int VirtualWaveDeviceService::PresentCount(const std::vector<Entry<Spec>>& entries)
{
    int count = 0;
    for (const Entry<Spec>& entry : entries)
        count += entry.state->IsAway() ? 0 : 1;
    return count;
}

int VirtualWaveDeviceService::CaptureDeviceCount() const
{
    return PresentCount(m_capture);
}

std::string VirtualWaveDeviceService::CaptureDeviceName(int id) const
{
    const auto* entry = PresentEntry(m_capture, id);
    return entry ? entry->spec.name : std::string();
}

int VirtualWaveDeviceService::PlaybackDeviceCount() const
{
    return PresentCount(m_playback);
}

std::string VirtualWaveDeviceService::PlaybackDeviceName(int id) const
{
    const auto* entry = PresentEntry(m_playback, id);
    return entry ? entry->spec.name : std::string();
}

// Null means that no such device is present, the format is not taken or the device failed to open;
// only the last leaves a reason, in the debug output.
std::unique_ptr<IWaveDeviceHandle> VirtualWaveDeviceService::OpenCaptureDevice(int id,
                                                                               const WaveDeviceFormat& format,
                                                                               AutoResetEvent& completion)
{
    const auto* entry = PresentEntry(m_capture, id);
    // The virtual microphone makes its sound (tone, silence, a file's samples) in 8 or 16 bits only.
    const bool madeHere = !format.floatSamples && format.bitsPerSample <= 16;
    if (entry == nullptr || !format.IsSupported() || !madeHere)
        return nullptr;
    std::string error;
    auto device = VirtualCaptureDevice::Open(entry->spec, entry->state, format, completion, error);
    if (!device)
        OutputDebugText("virtual capture device: " + error + "\n");
    return device;
}

std::unique_ptr<IWaveDeviceHandle>
VirtualWaveDeviceService::OpenPlaybackDevice(int id, const WaveDeviceFormat& format,
                                             AutoResetEvent& completion)
{
    const auto* entry = PresentEntry(m_playback, id);
    if (entry == nullptr || !format.IsSupported())
        return nullptr;
    std::string error;
    // The device gets the same state that PlaybackOutput and PlaybackOutputFormat read from.
    auto device = VirtualPlaybackDevice::Open(entry->spec, entry->state, format, completion, error);
    if (!device)
        OutputDebugText("virtual playback device: " + error + "\n");
    return device;
}

// Takes the first of several devices with the same name. Being away does not matter, so the output
// of an unplugged device can still be fetched.
const VirtualWaveDeviceService::Entry<VirtualPlaybackSpec>*
VirtualWaveDeviceService::PlaybackByName(const std::string& name) const
{
    for (const auto& entry : m_playback)
        if (entry.spec.name == name)
            return &entry;
    return nullptr;
}

std::vector<char> VirtualWaveDeviceService::PlaybackOutput(const std::string& name) const
{
    const auto* entry = PlaybackByName(name);
    if (entry == nullptr)
        return {};
    // The returned copy is made before the lock is released, so it cannot mix with a change made
    // under the same mutex.
    platform::MutexLock lock(entry->state->outputMutex);
    return entry->state->output;
}

WaveDeviceFormat VirtualWaveDeviceService::PlaybackOutputFormat(const std::string& name) const
{
    const auto* entry = PlaybackByName(name);
    if (entry == nullptr)
        return {};
    platform::MutexLock lock(entry->state->outputMutex);
    return entry->state->outputFormat;
}

// Acts on every device of that name, while IsCapturePlugged answers for the first one. An unknown
// name changes nothing.
void VirtualWaveDeviceService::SetCapturePlugged(const std::string& name, bool plugged)
{
    for (auto& entry : m_capture)
        if (entry.spec.name == name)
        {
            entry.state->backAt = 0; // a hand on the plug overrides the scenario's coming back
            entry.state->unplugged = !plugged;
        }
}

bool VirtualWaveDeviceService::IsCapturePlugged(const std::string& name) const
{
    for (const auto& entry : m_capture)
        if (entry.spec.name == name)
            return !entry.state->IsAway();
    return false;
}

} // namespace tesmira::platform
