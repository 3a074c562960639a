#pragma once
// What the transport needs of the mixer at the start of a transport: the known-device resolution, the
// record and playback control set-up, and the two levels applied to the controls kept by the window.
// The window's ui::CMixerLink puts it over the mixer controls it keeps; tests fake it.

#include "platform/TransportStateType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesmira::transport
{

class ITransportMixer
{
public:
    virtual ~ITransportMixer() = default;

    // Settles the configured capture and playback device names against the connected devices.
    virtual void ResolveDevices() = 0;
    // Makes and keeps the record control; false when there is none.
    [[nodiscard]] virtual bool CreateRecordControls() = 0;
    // Makes and keeps the playback control (and the playback master control) for `playbackDevice`;
    // `transportState` decides whether a line input is let through (Replaying) or silenced.
    virtual void CreatePlaybackControls(const std::string& playbackDevice,
                                        platform::TransportState transportState) = 0;
    // Record control: its volume, then let through. Playback control and master control, each when
    // it exists: both channels' volume, then let through. A level not given is left as it is.
    virtual void ApplyLevels(std::optional<std::uint32_t> micLevel,
                             std::optional<std::uint32_t> speakerLevel) = 0;
    // Why no device could be found just now (a sound server that does not answer), for the message
    // the user sees instead of the usual one; empty when nothing stands in the way.
    virtual std::string DevicesUnavailable() const { return {}; }
    // True while the sound server has gone away: the view's Ready status says so.
    [[nodiscard]] virtual bool SoundServerGone() const { return false; }
};

} // namespace tesmira::transport
