#pragma once
// Answers the structural mixer queries (capabilities, lines, controls by type, list items) from a
// MixerModel per mixer. Backends supply the models, the device-to-mixer mapping and the value access.

#include "IMixerService.h"
#include "MixerModel.h"

namespace tesmira::platform
{

class MixerModelService : public IMixerService
{
public:
    [[nodiscard]] MixerResult GetDestinationCount(int mixer, std::uint32_t& count) const override;
    [[nodiscard]] MixerResult GetDestinationInfo(int mixer, int destination,
                                                 MixerLineInfo& info) const override;
    [[nodiscard]] MixerResult GetSourceInfo(int mixer, int destination, int source,
                                            MixerLineInfo& info) const override;
    [[nodiscard]] MixerResult GetLineControl(int mixer, std::uint32_t lineId, std::uint32_t controlType,
                                             MixerControlInfo& control) const override;
    [[nodiscard]] MixerResult GetListItems(int mixer, std::uint32_t controlId, std::uint32_t items,
                                           std::vector<MixerListItem>& list) const override;

protected:
    // The model of mixer `mixer`, or nullptr when there is no such mixer.
    virtual const MixerModel* Model(int mixer) const = 0;

    // Lookups inside a model; nullptr when absent.
    static const MixerLineModel* FindLine(const MixerModel& model, std::uint32_t lineId);
    static const MixerControlModel* FindControl(const MixerModel& model, std::uint32_t controlId);

private:
    static void FillLineInfo(const MixerLineModel& line, MixerLineInfo& info);
};

} // namespace tesmira::platform
