/*
 * Keeps one atomic pointer to the mixer service in use and hands out a reference to it, falling
 * back to a built-in service without mixers while the pointer is null. Callers therefore need no
 * null check. Replacing the service takes no lock and does not wait for callers that still hold an
 * earlier reference, so a replaced service has to outlive those uses.
 */
#include "CurrentMixerService.h"

#include <atomic>

namespace tesmira::platform
{
namespace
{

// A machine without mixers: every query fails as for a mixer number that does not exist.
class NoMixers final : public IMixerService
{
public:
    int MixerCount() const override { return 0; }
    std::optional<int> MixerOfCaptureDevice(int) const override { return std::nullopt; }
    std::optional<int> MixerOfPlaybackDevice(int) const override { return std::nullopt; }
    // The output argument stays untouched here, so only the result tells a caller that there is no
    // count.
    MixerResult GetDestinationCount(int, std::uint32_t&) const override { return MixerResult::BadDeviceId; }
    MixerResult GetDestinationInfo(int, int, MixerLineInfo&) const override
    {
        return MixerResult::BadDeviceId;
    }
    MixerResult GetSourceInfo(int, int, int, MixerLineInfo&) const override
    {
        return MixerResult::BadDeviceId;
    }
    MixerResult GetLineControl(int, std::uint32_t, std::uint32_t, MixerControlInfo&) const override
    {
        return MixerResult::BadDeviceId;
    }
    MixerResult GetListItems(int, std::uint32_t, std::uint32_t, std::vector<MixerListItem>&) const override
    {
        return MixerResult::BadDeviceId;
    }
    MixerResult GetBooleans(int, std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&) const override
    {
        return MixerResult::BadDeviceId;
    }
    MixerResult SetUnsigned(int, std::uint32_t, const std::vector<std::uint32_t>&) override
    {
        return MixerResult::BadDeviceId;
    }
    MixerResult SetBooleans(int, std::uint32_t, const std::vector<std::uint32_t>&) override
    {
        return MixerResult::BadDeviceId;
    }
};

std::atomic<IMixerService*> g_service{nullptr};

IMixerService& EmptyService()
{
    static NoMixers service;
    return service;
}

} // namespace

IMixerService& CurrentMixerService()
{
    // Loaded once into a local, so a concurrent switch to nullptr cannot fall between the test and
    // the dereference.
    IMixerService* service = g_service.load();
    return service != nullptr ? *service : EmptyService();
}

IMixerService* SetCurrentMixerService(IMixerService* service)
{
    return g_service.exchange(service);
}

} // namespace tesmira::platform
