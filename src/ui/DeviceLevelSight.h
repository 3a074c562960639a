#pragma once
// How the window takes a level it reads from a volume slider's device (see docs/architecture.md, "One
// level change"): what it knew of the device when it last looked decides whether a level it finds is
// the desktop's news, a unit that just arrived, or a unit that came back. Kept apart from the widgets
// so the rules are checked with a table.

#include <string>

namespace tesmira::ui
{

// What the window knew of one slider's device when it last looked.
struct DeviceSight
{
    std::string device;   // the configured device name it looked for
    bool present = false; // the device was there
    bool inSync = false;  // it had the level the slider showed
    bool blind = false;   // it went with the sound server: what the desktop did meanwhile was not seen
};

enum class LevelTaking
{
    Leave, // the slider keeps the user's level; Record and Play set it on the device
    Show,  // the slider shows the device's level, which stays the device's own
    Keep,  // the slider shows it and it becomes the user's level (stored)
};

// A level the configured `device` has now, read at the window's start (`atStart`, and after Settings)
// or on the news that something changed. At the start a level the user chose is theirs and any other
// the device's own. On news:
//   - a device that was there and changed is the desktop's doing: the user's new level;
//   - one that comes back with the sound server (restarted, found again) after the window followed
//     it has what the desktop gave it while the window could not see: the user's latest level too;
//   - one that arrives for the first time, is plugged in again (while the window watched, nobody could
//     change the level of a unit that was not there: a level it comes back with is the server's), or
//     whose level the user chose but Record never set, is taken as at the start, so a stored level
//     is set on it at Record and Play.
LevelTaking TakeDeviceLevelAs(const DeviceSight& before, const std::string& device, bool atStart,
                              bool chosen);

} // namespace tesmira::ui
