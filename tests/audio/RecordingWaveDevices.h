#pragma once
// A wave-device service for the wrapper tests that records every call made on the device it opens
// and behaves like a device that never moves sound on its own: blocks are held until Reset.

#include "platform/IWaveDeviceService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesmira::audio::test
{

struct DeviceCallLog
{
    std::vector<std::string> calls;
    // At Close and at destruction the device reads every block it ever saw; a freed block would be
    // caught by the sanitizers, a zeroed pointer here.
    std::vector<platform::WaveBlockHeader*> seen;
    bool lost = false;
    bool failUnprepare = false;
    // Runs whenever the device is asked whether it is lost (a device thread acting at that moment).
    std::function<void()> onLostQuery;
};

class RecordingDevice : public platform::IWaveDeviceHandle
{
public:
    explicit RecordingDevice(std::shared_ptr<DeviceCallLog> log) : m_log(std::move(log)) {}
    ~RecordingDevice() override
    {
        ReadEveryBlock();
        // Closing by force hands every held block back, as a real device does.
        for (auto* header : m_held)
            header->dwFlags = (header->dwFlags & ~platform::kWaveHeaderInQueue) | platform::kWaveHeaderDone;
        m_log->calls.push_back("destroyed");
    }

    bool Prepare(platform::WaveBlockHeader& header) override
    {
        Note("prepare", header);
        header.dwFlags |= platform::kWaveHeaderPrepared;
        return true;
    }
    bool Unprepare(platform::WaveBlockHeader& header) override
    {
        Note("unprepare", header);
        if (m_log->failUnprepare || header.IsInQueue())
            return false;
        header.dwFlags &= ~platform::kWaveHeaderPrepared;
        return true;
    }
    bool Queue(platform::WaveBlockHeader& header) override
    {
        Note("queue", header);
        if (!header.IsPrepared() || header.IsInQueue())
            return false;
        header.dwFlags = (header.dwFlags & ~platform::kWaveHeaderDone) | platform::kWaveHeaderInQueue;
        m_held.push_back(&header);
        return true;
    }
    bool Start() override { return Call("start"); }
    bool Stop() override { return Call("stop"); }
    bool Reset() override
    {
        for (auto* header : m_held)
            header->dwFlags = (header->dwFlags & ~platform::kWaveHeaderInQueue) | platform::kWaveHeaderDone;
        m_held.clear();
        return Call("reset");
    }
    bool Close() override
    {
        ReadEveryBlock();
        Call("close");
        return m_held.empty();
    }
    bool IsLost() const override
    {
        if (m_log->onLostQuery)
            m_log->onLostQuery();
        return m_log->lost;
    }

private:
    bool Call(const char* name)
    {
        m_log->calls.push_back(name);
        return true;
    }
    void Note(const char* name, platform::WaveBlockHeader& header)
    {
        m_log->calls.push_back(name);
        m_log->seen.push_back(&header);
    }
    void ReadEveryBlock()
    {
        for (auto* header : m_log->seen)
        {
            volatile char first = header->dwBufferLength > 0 ? header->pData[0] : 0;
            (void)first;
        }
    }

    std::shared_ptr<DeviceCallLog> m_log;
    std::vector<platform::WaveBlockHeader*> m_held;
};

class RecordingWaveDevices : public platform::IWaveDeviceService
{
public:
    int CaptureDeviceCount() const override { return 1; }
    std::string CaptureDeviceName(int id) const override { return id == 0 ? "Recording Mic" : ""; }
    int PlaybackDeviceCount() const override { return 1; }
    std::string PlaybackDeviceName(int id) const override { return id == 0 ? "Recording Speaker" : ""; }

    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenCaptureDevice(int id, const platform::WaveDeviceFormat& format,
                      platform::AutoResetEvent& completion) override
    {
        lastEvent = &completion;
        return OpenAny(id, format);
    }
    std::unique_ptr<platform::IWaveDeviceHandle>
    OpenPlaybackDevice(int id, const platform::WaveDeviceFormat& format,
                       platform::AutoResetEvent& completion) override
    {
        lastEvent = &completion;
        return OpenAny(id, format);
    }

    int opens = 0;
    platform::WaveDeviceFormat lastFormat;
    platform::AutoResetEvent* lastEvent = nullptr;
    std::shared_ptr<DeviceCallLog> log = std::make_shared<DeviceCallLog>();

private:
    std::unique_ptr<platform::IWaveDeviceHandle> OpenAny(int id, const platform::WaveDeviceFormat& format)
    {
        if (id != 0)
            return nullptr;
        ++opens;
        lastFormat = format;
        return std::make_unique<RecordingDevice>(log);
    }
};

} // namespace tesmira::audio::test
