#include "CWaveInDevice.h"

namespace tesmira::audio
{

CWaveInDevice::CWaveInDevice(platform::IWaveDeviceService& service) : CWaveDevice(service) {}

bool CWaveInDevice::Open(const PcmFormat& format)
{
    if (m_bOpen == 1)
        return false;
    m_pDevice = m_iFarEndDeviceId >= 0
                    ? m_service.OpenCaptureWithFarEnd(m_iDeviceId, m_iFarEndDeviceId, DeviceFormatOf(format),
                                                      m_ring.Event())
                    : m_service.OpenCaptureDevice(m_iDeviceId, DeviceFormatOf(format), m_ring.Event());
    if (!m_pDevice)
        return false;
    m_bOpen = 1;
    return true;
}

bool CWaveInDevice::QueueAll()
{
    // Nothing is undone on failure: if block 2 fails, blocks 0 and 1 stay queued.
    for (int i = 0; i < m_ring.GetCount(); ++i)
    {
        CWaveBlock* block = m_ring.GetBlock(i);
        if (block == nullptr || !PrepareBlock(*block) || !AddBlock(*block))
            return false;
    }
    return true;
}

bool CWaveInDevice::PrepareBlock(CWaveBlock& block)
{
    return m_pDevice && m_pDevice->Prepare(block.Header());
}

bool CWaveInDevice::AddBlock(CWaveBlock& block)
{
    return m_pDevice && m_pDevice->Queue(block.Header());
}

bool CWaveInDevice::ReleaseBlock(CWaveBlock& block)
{
    return m_pDevice && m_pDevice->Unprepare(block.Header());
}

bool CWaveInDevice::Start()
{
    return m_pDevice && m_pDevice->Start();
}

bool CWaveInDevice::Stop()
{
    return m_pDevice && m_pDevice->Stop();
}

bool CWaveInDevice::Close()
{
    if (m_bOpen != 1)
        return true;
    if (m_pDevice)
        m_silencedBefore += m_pDevice->Silenced();
    const bool released = ReleaseAllBlocks(false);
    const bool closed = CloseDevice();
    return released && closed;
}

bool CWaveInDevice::Reopen(int id, int farEndId)
{
    if (m_bOpen == 1)
    {
        Reset();
        Close();
    }
    m_iDeviceId = id;
    m_iFarEndDeviceId = farEndId;
    if (!Open(m_format))
        return false;
    if (QueueAll())
        return true;
    Reset();
    Close();
    return false;
}

platform::SilencedStretches CWaveInDevice::Silenced() const
{
    platform::SilencedStretches total = m_silencedBefore;
    if (m_pDevice)
        total += m_pDevice->Silenced();
    return total;
}

} // namespace tesmira::audio
