#pragma once
// One open wave device (capture or playback), the handle a device wrapper owns. Every operation
// reports whether the device accepted it; none of them shows a message.
//
// Blocks: Prepare registers a block's header, Queue hands it to the device (a capture device fills
// it, a playback device plays it; both in the order handed over), Unprepare takes it back and is
// refused while the device holds it. For every block it finishes the device sets the bytes recorded
// and the done flag and signals the completion event given at opening, from its own thread.
//
// Destroying the handle closes the device at once: any sound still queued is dropped and the device
// touches no header after the destructor has returned.

#include "platform/WaveBlockHeader.h"

#include <cstdint>

namespace tesmira::platform
{

// Why a device stopped working, for the message the user sees.
enum class DeviceLoss
{
    None,          // the device works
    Removed,       // the device itself went away (unplugged, removed from the sound server)
    ServerGone,    // the sound server the device belongs to died or closed the connection
    ServerSilent,  // the sound server stopped answering for longer than the device's patience
    FarEndRemoved, // a capture that records the far end too: the loudspeaker it listens to went away
};

// Capture: stretches of a recording in which the device had no sound to give, yet kept the time
// line by giving silence of their length instead (a sound server's source suspended while recording).
struct SilencedStretches
{
    std::uint32_t count = 0;  // how many stretches
    std::uint64_t frames = 0; // their silence in all, in frames of the device's format

    SilencedStretches& operator+=(const SilencedStretches& other)
    {
        count += other.count;
        frames += other.frames;
        return *this;
    }
};

class IWaveDeviceHandle
{
public:
    virtual ~IWaveDeviceHandle() = default;

    [[nodiscard]] virtual bool Prepare(WaveBlockHeader& header) = 0;
    // True when the block was taken back or was not prepared; false while the device holds it.
    [[nodiscard]] virtual bool Unprepare(WaveBlockHeader& header) = 0;
    // Capture: adds an empty block to be filled. Playback: writes a block to be played after those
    // already written. Refused for a block that is not prepared or already held, and on a lost device.
    [[nodiscard]] virtual bool Queue(WaveBlockHeader& header) = 0;
    // Capture only (playback devices play as soon as blocks arrive): begin and end filling blocks.
    // Stop returns a partly filled block as done with the bytes it holds.
    [[nodiscard]] virtual bool Start() = 0;
    [[nodiscard]] virtual bool Stop() = 0;
    // Stops the device at once and returns every block it holds, marked done.
    [[nodiscard]] virtual bool Reset() = 0;
    // Refused while the device still holds blocks. A playback device plays out what it has been
    // given unless it was reset since. After a successful close every other operation fails.
    [[nodiscard]] virtual bool Close() = 0;
    // Playback: true once everything written has been heard (the device's own buffer played out),
    // false while sound is still on its way to the loudspeaker. Asking starts the play-out of a
    // device that has not begun playing yet. Capture devices, and devices that cannot tell, say true.
    [[nodiscard]] virtual bool HasPlayedOut() { return true; }
    // True once the device has gone away (unplugged, server gone): it no longer delivers or accepts
    // blocks. A lost capture device leaves its queued blocks not done; a lost playback device returns
    // them done so nobody waits for sound that will never be played.
    [[nodiscard]] virtual bool IsLost() const = 0;
    // Once lost: why. A backend that cannot tell says Removed.
    virtual DeviceLoss Loss() const { return IsLost() ? DeviceLoss::Removed : DeviceLoss::None; }
    // Capture: how long the device may deliver nothing, while not lost, before the capture gives up
    // on it. A local device that falls silent for three seconds is broken; a sound server may stall
    // for many seconds and then deliver everything it kept.
    virtual int PatienceMs() const { return 3000; }
    // Capture: the stretches of silence the device gave since it was opened in place of sound it could
    // not record (see SilencedStretches). Devices that never do so say none.
    virtual SilencedStretches Silenced() const { return {}; }
};

} // namespace tesmira::platform
