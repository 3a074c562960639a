#pragma once
// The virtual devices with a count of the Stop calls their capture devices took. A capture thread
// stops its device when it sees a pause: a test that pauses waits for that count instead of
// guessing how long a loaded machine takes the thread to look.

#include "platform/IWaveDeviceService.h"
#include "platform/virtual/VirtualWaveDeviceService.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace tesmira::audio::test
{

class StopCountingDevices final : public platform::IWaveDeviceService
{
public:
    explicit StopCountingDevices(const platform::VirtualScenario& scenario) : m_devices(scenario) {}

    int CaptureDeviceCount() const override { return m_devices.CaptureDeviceCount(); }
    std::string CaptureDeviceName(int id) const override { return m_devices.CaptureDeviceName(id); }
    int PlaybackDeviceCount() const override { return m_devices.PlaybackDeviceCount(); }
    std::string PlaybackDeviceName(int id) const override { return m_devices.PlaybackDeviceName(id); }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenCaptureDevice(int id, const platform::WaveDeviceFormat& format,
                      platform::AutoResetEvent& completion) override
    {
        auto inner = m_devices.OpenCaptureDevice(id, format, completion);
        if (!inner)
            return nullptr;
        return std::make_unique<Counting>(std::move(inner), m_captureStops);
    }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenPlaybackDevice(int id, const platform::WaveDeviceFormat& format,
                       platform::AutoResetEvent& completion) override
    {
        return m_devices.OpenPlaybackDevice(id, format, completion);
    }

    // The Stop calls that have returned, on every capture device opened so far.
    int CaptureStops() const { return m_captureStops.load(); }
    platform::VirtualWaveDeviceService& Virtual() { return m_devices; }

private:
    class Counting final : public platform::IWaveDeviceHandle
    {
    public:
        Counting(std::unique_ptr<platform::IWaveDeviceHandle> inner, std::atomic<int>& stops)
            : m_inner(std::move(inner)), m_stops(stops)
        {
        }
        bool Prepare(platform::WaveBlockHeader& header) override { return m_inner->Prepare(header); }
        bool Unprepare(platform::WaveBlockHeader& header) override { return m_inner->Unprepare(header); }
        bool Queue(platform::WaveBlockHeader& header) override { return m_inner->Queue(header); }
        bool Start() override { return m_inner->Start(); }
        bool Stop() override
        {
            const bool stopped = m_inner->Stop();
            ++m_stops;
            return stopped;
        }
        bool Reset() override { return m_inner->Reset(); }
        bool Close() override { return m_inner->Close(); }
        bool HasPlayedOut() override { return m_inner->HasPlayedOut(); }
        bool IsLost() const override { return m_inner->IsLost(); }
        platform::DeviceLoss Loss() const override { return m_inner->Loss(); }
        int PatienceMs() const override { return m_inner->PatienceMs(); }
        platform::SilencedStretches Silenced() const override { return m_inner->Silenced(); }

    private:
        std::unique_ptr<platform::IWaveDeviceHandle> m_inner;
        std::atomic<int>& m_stops;
    };

    platform::VirtualWaveDeviceService m_devices;
    std::atomic<int> m_captureStops{0};
};

} // namespace tesmira::audio::test
