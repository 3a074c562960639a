#include "CWaveBlockRing.h"

#include <cassert>

namespace tesmira::audio
{

bool CWaveBlockRing::SetCount(int count)
{
    m_nCount = count;
    Allocate();
    return true;
}

bool CWaveBlockRing::SetBlockSize(int blockSize)
{
    m_nBlockSize = blockSize;
    Allocate();
    return true;
}

void CWaveBlockRing::FreeBlocks()
{
    m_blocks.clear();
}

void CWaveBlockRing::Allocate()
{
    FreeBlocks();
    // A zero or negative count leaves the ring empty, and GetBlock then returns null.
    if (m_nCount <= 0)
        return;
    m_blocks.reserve(static_cast<std::size_t>(m_nCount));
    for (int i = 0; i < m_nCount; ++i)
        m_blocks.push_back(std::make_unique<CWaveBlock>(m_nBlockSize));
}

CWaveBlock* CWaveBlockRing::GetBlock(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_blocks.size())
        return nullptr;
    return m_blocks[static_cast<std::size_t>(index)].get();
}

int CWaveBlockRing::NextIndex(int index, int count)
{
    // An index from outside the ring would wrap to 0 and hide that the threads lost their place.
    assert(count > 0 && index >= 0 && index < count);
    ++index;
    return index >= count ? 0 : index;
}

} // namespace tesmira::audio
