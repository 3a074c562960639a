#include "CWaveBlock.h"

#include <algorithm>

namespace tesmira::audio
{

CWaveBlock::CWaveBlock(int size)
    : m_nSize(std::max(size, 0)), m_pData(new char[static_cast<std::size_t>(m_nSize)]())
{
    m_header.pData = m_pData.get();
    m_header.dwBufferLength = static_cast<std::uint32_t>(m_nSize);
}

std::uint32_t CWaveBlock::GetBytesRecorded() const
{
    // The done flag is read first (acquire) by the taker, so this load sees the device's count.
    return m_header.dwBytesRecorded.load(std::memory_order_acquire);
}

void CWaveBlock::SetBufferLength(std::uint32_t length)
{
    m_header.dwBufferLength = std::min(length, static_cast<std::uint32_t>(m_nSize));
}

} // namespace tesmira::audio
