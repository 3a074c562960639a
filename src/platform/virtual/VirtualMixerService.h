#pragma once
// The virtual mixers: a scenario's mixers answered in process. Control values live here, so a test
// (or a person trying the demo speakerphone) can see what the program set; every write is also kept
// in order.

#include "VirtualMixerScenario.h"
#include "platform/MixerModelService.h"
#include "platform/ThreadSafety.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tesmira::platform
{

struct VirtualMixerWrite
{
    int mixer = 0;
    std::uint32_t controlId = 0;
    std::vector<std::uint32_t> values;
};

class VirtualMixerService final : public MixerModelService
{
public:
    explicit VirtualMixerService(VirtualMixerScenario scenario);

    int MixerCount() const override;
    std::optional<int> MixerOfCaptureDevice(int id) const override;
    std::optional<int> MixerOfPlaybackDevice(int id) const override;
    [[nodiscard]] MixerResult GetListItems(int mixer, std::uint32_t controlId, std::uint32_t items,
                                           std::vector<MixerListItem>& list) const override;
    [[nodiscard]] MixerResult GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                          std::vector<std::uint32_t>& values) const override;
    [[nodiscard]] MixerResult SetUnsigned(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& channelValues) override;
    [[nodiscard]] MixerResult SetBooleans(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& itemValues) override;
    [[nodiscard]] MixerResult GetUnsigned(int mixer, std::uint32_t controlId,
                                          std::vector<std::uint32_t>& channelValues) const override;

    // Inspection. The id of the first control of `type` on a line (source -1 for the destination).
    std::optional<std::uint32_t> ControlId(int mixer, int destination, int source, std::uint32_t type) const;
    // Current values of a control: one per channel (faders, switches) or per item (lists).
    std::vector<std::uint32_t> Values(int mixer, std::uint32_t controlId) const;
    std::vector<VirtualMixerWrite> Writes() const;
    void ClearWrites();

protected:
    const MixerModel* Model(int mixer) const override;

private:
    struct ControlPlace
    {
        const MixerControlModel* control = nullptr;
        const MixerLineModel* line = nullptr;
    };
    std::optional<ControlPlace> Place(int mixer, std::uint32_t controlId) const;
    static std::size_t ValueCount(const ControlPlace& place);

    VirtualMixerScenario m_scenario;
    mutable platform::Mutex m_mutex;
    std::map<std::pair<int, std::uint32_t>, std::vector<std::uint32_t>> m_values GUARDED_BY(m_mutex);
    std::vector<VirtualMixerWrite> m_writes GUARDED_BY(m_mutex);
};

} // namespace tesmira::platform
