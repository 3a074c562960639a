/*
 * Keep is ruled out first: at the start, or under a changed device name, `chosen` alone picks
 * Leave or Show.
 */
#include "DeviceLevelSight.h"

namespace tesmira::ui
{

LevelTaking TakeDeviceLevelAs(const DeviceSight& before, const std::string& device, bool atStart, bool chosen)
{
    const bool sameDevice = before.device == device;
    if (!atStart && sameDevice && (before.present || (before.inSync && before.blind)))
        return LevelTaking::Keep;
    return chosen ? LevelTaking::Leave : LevelTaking::Show;
}

} // namespace tesmira::ui
