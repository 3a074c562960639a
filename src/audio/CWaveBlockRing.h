#pragma once
// The ring of blocks a device wrapper keeps, and the device's completion event (automatically
// resetting, created not signalled). The threads handle the blocks strictly in ring order, the order
// in which the device uses them.

#include "audio/CWaveBlock.h"
#include "platform/AutoResetEvent.h"

#include <memory>
#include <vector>

namespace tesmira::audio
{

class CWaveBlockRing
{
public:
    // Count 10 and 1024-byte blocks, but nothing allocated until the ring is configured.
    CWaveBlockRing() = default;

    CWaveBlockRing(const CWaveBlockRing&) = delete;
    CWaveBlockRing& operator=(const CWaveBlockRing&) = delete;

    // Both free every block and allocate `count` new zero-filled blocks of the block size; both
    // return true.
    bool SetCount(int count);
    bool SetBlockSize(int blockSize);
    void FreeBlocks();

    // Block `index`, or null when no blocks are allocated or the index is outside the ring.
    CWaveBlock* GetBlock(int index);
    int GetCount() const { return m_nCount; }
    int GetBlockSize() const { return m_nBlockSize; }

    void ResetEvent() { m_completion.Reset(); }
    // True when the event was signalled within `timeoutMs`, false on time-out.
    [[nodiscard]] bool WaitForEvent(int timeoutMs) { return m_completion.Wait(timeoutMs); }
    platform::AutoResetEvent& Event() { return m_completion; }

    // The ring index after `index`: one on, back to 0 at `count`.
    static int NextIndex(int index, int count);

private:
    void Allocate();

    int m_nCount = 10;
    int m_nBlockSize = 1024;
    // Declared before the blocks so that the blocks are freed first, then the event.
    platform::AutoResetEvent m_completion;
    std::vector<std::unique_ptr<CWaveBlock>> m_blocks;
};

} // namespace tesmira::audio
