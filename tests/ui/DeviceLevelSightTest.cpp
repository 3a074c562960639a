// How the window takes a level read from a volume slider's device: the desktop's news, a unit that
// arrived for the first time, or one that came back.

#include "ui/DeviceLevelSight.h"

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

// Runs a table of situations through TakeDeviceLevelAs, which decides from the last sight of a
// device, the configured unit's name and two flags whether a level read from it is shown, kept or
// left alone. The calls share no state, so rows can be added or reordered freely.
constexpr const char* kUnit = "Olvek SPEAK 410 USB";

TEST(DeviceLevelSight, ALevelIsTheUsersOnlyWhenTheDesktopChangedItOrItCameBackChanged)
{
    struct Case
    {
        const char* what;
        // As the rows use it: the unit's name, whether it was there, whether its level had been
        // followed or set, and whether it went with the sound server. Trailing values left out
        // take their defaults.
        DeviceSight before;
        bool atStart;
        bool chosen;
        LevelTaking taking;
    };
    using enum LevelTaking;
    // Neighbouring rows often differ in one value. A unit gone with its level followed gives Keep
    // if the server went too, but Leave if only the unit did and the user had chosen a level.
    const Case cases[] = {
        {"start, never chosen: the device's own", {}, true, false, Show},
        {"start, chosen: set at Record", {}, true, true, Leave},
        {"Settings again, device there", {kUnit, true, true}, true, true, Leave},
        {"the desktop changed it", {kUnit, true, false}, false, true, Keep},
        {"the desktop changed it, never chosen", {kUnit, true, true}, false, false, Keep},
        {"plugged in late, chosen: set at Record", {kUnit, false, false}, false, true, Leave},
        {"plugged in late, never chosen", {kUnit, false, false}, false, false, Show},
        {"never looked at before", {}, false, true, Leave},
        {"back with the server after following it", {kUnit, false, true, true}, false, true, Keep},
        {"back with the server, never chosen", {kUnit, false, true, true}, false, false, Keep},
        {"back with the server, chosen but never set", {kUnit, false, false, true}, false, true, Leave},
        {"plugged in again: the server's level, not ours", {kUnit, false, true, false}, false, true, Leave},
        {"plugged in again, never chosen", {kUnit, false, true, false}, false, false, Show},
        {"another unit configured since", {"Other USB", false, true, true}, false, true, Leave},
        {"another unit configured since, it was there", {"Other USB", true, true}, false, false, Show},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TakeDeviceLevelAs(c.before, kUnit, c.atStart, c.chosen), c.taking) << c.what;
}

} // namespace
} // namespace tesmira::ui
