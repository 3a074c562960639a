#pragma once
// The wave-device service of the virtual devices: the devices of a scenario, numbered from 0 in
// each direction in scenario order. An unplugged device drops out of the numbering, as a real one
// does. Tests look at what the playback devices played and can plug devices in and out.

#include "platform/IWaveDeviceService.h"
#include "platform/virtual/VirtualDeviceState.h"
#include "platform/virtual/VirtualScenario.h"

#include <memory>
#include <string>
#include <vector>

namespace tesmira::platform
{

class VirtualWaveDeviceService : public IWaveDeviceService
{
public:
    explicit VirtualWaveDeviceService(VirtualScenario scenario);

    int CaptureDeviceCount() const override;
    std::string CaptureDeviceName(int id) const override;
    int PlaybackDeviceCount() const override;
    std::string PlaybackDeviceName(int id) const override;
    std::unique_ptr<IWaveDeviceHandle> OpenCaptureDevice(int id, const WaveDeviceFormat& format,
                                                         AutoResetEvent& completion) override;
    std::unique_ptr<IWaveDeviceHandle> OpenPlaybackDevice(int id, const WaveDeviceFormat& format,
                                                          AutoResetEvent& completion) override;
    std::string FarEndUnavailable(int /*playbackId*/) const override
    {
        return "The demo speakerphone has no far end: there is no call on its loudspeaker to record.";
    }

    // Every byte the first playback device of that name has played into memory, in order, and the
    // format it was last opened in.
    std::vector<char> PlaybackOutput(const std::string& name) const;
    WaveDeviceFormat PlaybackOutputFormat(const std::string& name) const;

    // Plugs the devices of that name in or out (an open one is lost when unplugged).
    void SetCapturePlugged(const std::string& name, bool plugged);
    [[nodiscard]] bool IsCapturePlugged(const std::string& name) const;

private:
    template <typename Spec> struct Entry
    {
        Spec spec;
        std::shared_ptr<VirtualDeviceState> state;
    };
    template <typename Spec>
    static const Entry<Spec>* PresentEntry(const std::vector<Entry<Spec>>& entries, int id);
    template <typename Spec> static int PresentCount(const std::vector<Entry<Spec>>& entries);
    const Entry<VirtualPlaybackSpec>* PlaybackByName(const std::string& name) const;

    std::vector<Entry<VirtualCaptureSpec>> m_capture;
    std::vector<Entry<VirtualPlaybackSpec>> m_playback;
};

} // namespace tesmira::platform
