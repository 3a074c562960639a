#pragma once
// What the capture and playback wrappers share: the block ring with its completion event, the
// device id, the open flag, the format and the open device itself. The wrapper is the only owner
// of all of them and is used by the one thread that made it.
//
// Destruction, in this order: if the device is open it is reset, every block is released and the
// device is closed; then the blocks are freed; then the event. The device never holds a block
// whose memory is gone.

#include "audio/CWaveBlockRing.h"
#include "audio/PcmFormat.h"
#include "platform/IWaveDeviceService.h"

#include <memory>

namespace tesmira::audio
{

class CWaveDevice
{
public:
    virtual ~CWaveDevice();

    CWaveDevice(const CWaveDevice&) = delete;
    CWaveDevice& operator=(const CWaveDevice&) = delete;

    // Ring operations. Both re-allocate the blocks and report success.
    bool SetCount(int count);
    // Copies the format (extra size 0), stores the block size and re-allocates the blocks.
    bool SetFormat(const PcmFormat& format, int blockSize);
    CWaveBlock* GetBlock(int index) { return m_ring.GetBlock(index); }
    int GetCount() const { return m_ring.GetCount(); }
    int GetBlockSize() const { return m_ring.GetBlockSize(); }
    const PcmFormat& GetFormat() const { return m_format; }
    void ResetEvent() { m_ring.ResetEvent(); }
    // True when the device signalled a finished block within `timeoutMs`, false on time-out.
    bool WaitForEvent(int timeoutMs) { return m_ring.WaitForEvent(timeoutMs); }
    // The completion event itself, for whoever must wake the thread that waits on it.
    platform::AutoResetEvent& Event() { return m_ring.Event(); }

    void SetDeviceId(int id) { m_iDeviceId = id; }
    int GetDeviceId() const { return m_iDeviceId; }
    [[nodiscard]] bool IsOpen() const { return m_bOpen != 0; }
    // True when the open device has gone away (unplugged): it will deliver or accept nothing more.
    [[nodiscard]] bool IsLost() const;
    // Why the device stopped working (None while it works or when nothing is open).
    platform::DeviceLoss Loss() const;
    // How long a capture may wait for a block before giving up on the device (see IWaveDeviceHandle).
    int PatienceMs() const;

    // Stops the device at once and returns every block it holds, marked done.
    bool Reset();

protected:
    explicit CWaveDevice(platform::IWaveDeviceService& service);

    // Format tag 3 (IEEE float) opens the device for float samples, any other tag for integers.
    static platform::WaveDeviceFormat DeviceFormatOf(const PcmFormat& format);
    // Releases every block (or, with `onlyPrepared`, those whose prepared flag is set); true when
    // every release succeeded.
    bool ReleaseAllBlocks(bool onlyPrepared);
    // Closes and forgets the device; the open flag goes to 0.
    bool CloseDevice();

    platform::IWaveDeviceService& m_service;
    CWaveBlockRing m_ring;
    int m_iDeviceId = -1;
    int m_bOpen = 0;
    PcmFormat m_format{1, 11025, 16};
    // Declared after the ring: even without the destructor's explicit close, the device goes first.
    std::unique_ptr<platform::IWaveDeviceHandle> m_pDevice;
};

} // namespace tesmira::audio
