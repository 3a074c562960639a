#include "CWaveDevice.h"

#include "audio/BlockSize.h"

#include <cassert>

namespace tesmira::audio
{

CWaveDevice::CWaveDevice(platform::IWaveDeviceService& service) : m_service(service) {}

CWaveDevice::~CWaveDevice()
{
    if (m_bOpen && m_pDevice)
    {
        (void)m_pDevice->Reset(); // the device is closed whatever its reset says
        ReleaseAllBlocks(false);
        CloseDevice();
    }
    m_pDevice.reset();
    m_ring.FreeBlocks();
}

bool CWaveDevice::SetCount(int count)
{
    return m_ring.SetCount(count);
}

bool CWaveDevice::SetFormat(const PcmFormat& format, int blockSize)
{
    // The notices, the view and the enhancement size their buffers for at most kMaxBlockBytes.
    assert(blockSize > 0 && blockSize <= kMaxBlockBytes);
    m_format = PcmFormat::CopyOf(format);
    return m_ring.SetBlockSize(blockSize);
}

bool CWaveDevice::IsLost() const
{
    return m_pDevice && m_pDevice->IsLost();
}

platform::DeviceLoss CWaveDevice::Loss() const
{
    return m_pDevice ? m_pDevice->Loss() : platform::DeviceLoss::None;
}

int CWaveDevice::PatienceMs() const
{
    return m_pDevice ? m_pDevice->PatienceMs() : 3000;
}

bool CWaveDevice::Reset()
{
    return m_pDevice && m_pDevice->Reset();
}

platform::WaveDeviceFormat CWaveDevice::DeviceFormatOf(const PcmFormat& format)
{
    return platform::WaveDeviceFormat{format.nChannels, format.nSamplesPerSec, format.wBitsPerSample,
                                      format.wFormatTag == kWaveFormatIeeeFloat};
}

bool CWaveDevice::ReleaseAllBlocks(bool onlyPrepared)
{
    // With no device, releasing everything counts as success, but releasing only prepared blocks
    // reports failure.
    if (!m_pDevice)
        return !onlyPrepared;
    bool all = true;
    for (int i = 0; i < m_ring.GetCount(); ++i)
    {
        CWaveBlock* block = m_ring.GetBlock(i);
        // The count is 10 before anything is allocated, so GetBlock can return null here.
        if (block == nullptr || (onlyPrepared && !block->IsPrepared()))
            continue;
        // One failed release does not stop the loop; the remaining blocks still get their turn.
        if (!m_pDevice->Unprepare(block->Header()))
            all = false;
    }
    return all;
}

bool CWaveDevice::CloseDevice()
{
    bool closed = m_pDevice && m_pDevice->Close();
    // A device that refused to close (it still held blocks) is closed by force here, which returns
    // the blocks: it must not outlive the wrapper's hold on it.
    m_pDevice.reset();
    m_bOpen = 0;
    return closed;
}

} // namespace tesmira::audio
