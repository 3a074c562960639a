/*
 * Passes blocks to one playback device: each is prepared, then written, and released once the
 * device is done with it.
 */
#include "CWaveOutDevice.h"

namespace tesmira::audio
{

CWaveOutDevice::CWaveOutDevice(platform::IWaveDeviceService& service) : CWaveDevice(service) {}

bool CWaveOutDevice::Open(const PcmFormat& format)
{
    if (m_bOpen == 1)
        return false;
    m_pDevice = m_service.OpenPlaybackDevice(m_iDeviceId, DeviceFormatOf(format), m_ring.Event());
    if (!m_pDevice)
        return false;
    m_bOpen = 1;
    return true;
}

bool CWaveOutDevice::PrepareBlock(CWaveBlock& block)
{
    return m_pDevice && m_pDevice->Prepare(block.Header());
}

bool CWaveOutDevice::WriteBlock(CWaveBlock& block)
{
    return m_pDevice && m_pDevice->Queue(block.Header());
}

bool CWaveOutDevice::ReleaseBlock(CWaveBlock& block)
{
    // Tested before the device, so an unprepared block counts as released even with none open.
    if (!block.IsPrepared())
        return true;
    return m_pDevice && m_pDevice->Unprepare(block.Header());
}

bool CWaveOutDevice::HasPlayedOut()
{
    return !m_pDevice || m_pDevice->HasPlayedOut();
}

void CWaveOutDevice::Close()
{
    // Runs whatever m_bOpen says, and before CloseDevice because unpreparing a block goes through
    // the device.
    ReleaseAllBlocks(true);
    if (m_bOpen == 1)
        CloseDevice();
}

} // namespace tesmira::audio
