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
    bool Open(const PcmFormat& format);
    // For each block in ring order: prepare it, then hand it to the device; stops at the first error.
    bool QueueAll();
    bool PrepareBlock(CWaveBlock& block);
    bool AddBlock(CWaveBlock& block);
    bool ReleaseBlock(CWaveBlock& block);
    bool Start();
    bool Stop();
    // True when the wrapper was not open. Otherwise releases every block, closes the device, clears
    // the open flag and is true only if the close and every release succeeded.
    bool Close();
};

} // namespace tesmira::audio
