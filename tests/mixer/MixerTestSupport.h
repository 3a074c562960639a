#pragma once
// Shared by the mixer tests: wave devices known only by name, a recording prompt installed for the
// test's life, and the virtual mixers built for it.

#include "platform/IMixerService.h"
#include "platform/NoWaveDevices.h"
#include "platform/RecordingPrompt.h"
#include "platform/virtual/VirtualMixerBuilder.h"
#include "platform/virtual/VirtualMixerService.h"

#include <memory>
#include <string>
#include <vector>

namespace tesmira::mixer::test
{

// Capture and playback devices by product name; opening them is not needed here.
class FakeWaveDevices final : public platform::NoWaveDevices
{
public:
    FakeWaveDevices() = default;
    FakeWaveDevices(std::vector<std::string> capture, std::vector<std::string> playback)
        : m_capture(std::move(capture)), m_playback(std::move(playback))
    {
    }

    int CaptureDeviceCount() const override { return static_cast<int>(m_capture.size()); }
    std::string CaptureDeviceName(int id) const override { return Name(m_capture, id); }
    int PlaybackDeviceCount() const override { return static_cast<int>(m_playback.size()); }
    std::string PlaybackDeviceName(int id) const override { return Name(m_playback, id); }

    std::vector<std::string> m_capture;
    std::vector<std::string> m_playback;

private:
    static std::string Name(const std::vector<std::string>& names, int id)
    {
        return id >= 0 && static_cast<std::size_t>(id) < names.size() ? names[static_cast<std::size_t>(id)]
                                                                      : std::string();
    }
};

// Installs a recording prompt for the life of the object.
class PromptScope
{
public:
    PromptScope() : m_previous(platform::SetCurrentPrompt(&prompt)) {}
    ~PromptScope() { platform::SetCurrentPrompt(m_previous); }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const platform::PromptRequest& request : prompt.Requests())
            texts.push_back(request.text);
        return texts;
    }

    platform::RecordingPrompt prompt;

private:
    platform::IPrompt* m_previous;
};

// Hands every call to another mixer service; a test's service derives from it and overrides only
// the calls it makes fail. Reading faders back and the news of outside changes stay the interface's
// own (not read back, no news), as a service that does not override them gives.
class ForwardingMixers : public platform::IMixerService
{
public:
    explicit ForwardingMixers(platform::IMixerService& inner) : m_inner(inner) {}
    int MixerCount() const override { return m_inner.MixerCount(); }
    std::optional<int> MixerOfCaptureDevice(int id) const override
    {
        return m_inner.MixerOfCaptureDevice(id);
    }
    std::optional<int> MixerOfPlaybackDevice(int id) const override
    {
        return m_inner.MixerOfPlaybackDevice(id);
    }
    platform::MixerResult GetDestinationCount(int m, std::uint32_t& count) const override
    {
        return m_inner.GetDestinationCount(m, count);
    }
    platform::MixerResult GetDestinationInfo(int m, int d, platform::MixerLineInfo& info) const override
    {
        return m_inner.GetDestinationInfo(m, d, info);
    }
    platform::MixerResult GetSourceInfo(int m, int d, int s, platform::MixerLineInfo& info) const override
    {
        return m_inner.GetSourceInfo(m, d, s, info);
    }
    platform::MixerResult GetLineControl(int m, std::uint32_t l, std::uint32_t t,
                                         platform::MixerControlInfo& c) const override
    {
        return m_inner.GetLineControl(m, l, t, c);
    }
    platform::MixerResult GetListItems(int m, std::uint32_t c, std::uint32_t n,
                                       std::vector<platform::MixerListItem>& l) const override
    {
        return m_inner.GetListItems(m, c, n, l);
    }
    platform::MixerResult GetBooleans(int m, std::uint32_t c, std::uint32_t n,
                                      std::vector<std::uint32_t>& v) const override
    {
        return m_inner.GetBooleans(m, c, n, v);
    }
    platform::MixerResult SetUnsigned(int m, std::uint32_t c, const std::vector<std::uint32_t>& v) override
    {
        return m_inner.SetUnsigned(m, c, v);
    }
    platform::MixerResult SetBooleans(int m, std::uint32_t c, const std::vector<std::uint32_t>& v) override
    {
        return m_inner.SetBooleans(m, c, v);
    }

private:
    platform::IMixerService& m_inner;
};

inline std::unique_ptr<platform::VirtualMixerService>
BuildMixers(const platform::VirtualMixerBuilder& builder)
{
    return std::make_unique<platform::VirtualMixerService>(builder.Build().value());
}

} // namespace tesmira::mixer::test
