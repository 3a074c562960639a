#pragma once
// The capture device wrapper: a block ring around one capture device. Results are true/false only;
// it never shows a message.

#include "audio/CWaveDevice.h"

namespace tesmira::audio
{

class CWaveInDevice : public CWaveDevice
{
public:
    explicit CWaveInDevice(platform::IWaveDeviceService& service = platform::CurrentWaveDeviceService());

    // Opens the capture device of the stored id in `format`, with the ring's completion event.
    // Fails without touching the device when the wrapper is already open.
    // With a far end set, the capture device is opened together with the sound that playback device
    // plays, as one device delivering their sum.
    [[nodiscard]] bool Open(const PcmFormat& format);
    // The playback device whose sound is recorded too (-1: none, the default).
    void SetFarEndDeviceId(int id) { m_iFarEndDeviceId = id; }
    // For each block in ring order: prepare it, then hand it to the device; stops at the first error.
    [[nodiscard]] bool QueueAll();
    [[nodiscard]] bool PrepareBlock(CWaveBlock& block);
    [[nodiscard]] bool AddBlock(CWaveBlock& block);
    bool ReleaseBlock(CWaveBlock& block);
    [[nodiscard]] bool Start();
    bool Stop();
    // True when the wrapper was not open. Otherwise releases every block, closes the device, clears
    // the open flag and is true only if the close and every release succeeded.
    bool Close();

    // A device that went away and came back: the old one is reset (its blocks come back done, the
    // first with what it held) and closed, the device of capture id `id` (with the far end of
    // playback id `farEndId`, -1: none) is opened in the ring's format and given every block in ring
    // order, not started. False, with nothing open, when it cannot be opened or given its blocks.
    // The caller takes the blocks it still wants before: their bytes are gone once they are queued.
    [[nodiscard]] bool Reopen(int id, int farEndId);

    // The stretches of silence every device this wrapper opened gave in place of sound (see
    // IWaveDeviceHandle::Silenced); kept across Reopen and Close.
    platform::SilencedStretches Silenced() const;

private:
    int m_iFarEndDeviceId = -1;
    platform::SilencedStretches m_silencedBefore; // of the devices closed so far
};

} // namespace tesmira::audio
