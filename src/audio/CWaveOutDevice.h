#pragma once
// The playback device wrapper: a block ring around one playback device. Results are true/false
// only; it never shows a message.

#include "audio/CWaveDevice.h"

namespace tesmira::audio
{

class CWaveOutDevice : public CWaveDevice
{
public:
    explicit CWaveOutDevice(platform::IWaveDeviceService& service = platform::CurrentWaveDeviceService());

    // Opens the playback device of the stored id in `format`, with the ring's completion event.
    // Fails without touching the device when the wrapper is already open.
    [[nodiscard]] bool Open(const PcmFormat& format);
    [[nodiscard]] bool PrepareBlock(CWaveBlock& block);
    // The block is played after those already written.
    [[nodiscard]] bool WriteBlock(CWaveBlock& block);
    // True at once for a block that is not prepared; false while the device still holds it.
    bool ReleaseBlock(CWaveBlock& block);
    // True once everything written has been heard; true when no device is open.
    [[nodiscard]] bool HasPlayedOut();
    // Releases every prepared block, then closes the device if it is open.
    void Close();
};

} // namespace tesmira::audio
