#pragma once
// One audio block: its own zero-filled buffer and the header a wave device works on.

#include "platform/WaveBlockHeader.h"

#include <cstdint>
#include <memory>

namespace tesmira::audio
{

class CWaveBlock
{
public:
    // Allocates `size` bytes (a negative size counts as 0), zero-filled; buffer length = size and
    // every other header field 0.
    explicit CWaveBlock(int size);

    CWaveBlock(const CWaveBlock&) = delete;
    CWaveBlock& operator=(const CWaveBlock&) = delete;

    char* GetData() { return m_pData.get(); }
    const char* GetData() const { return m_pData.get(); }
    int GetSize() const { return m_nSize; }
    // Bytes the capture device put into the block.
    std::uint32_t GetBytesRecorded() const;
    // The device has finished with the block.
    [[nodiscard]] bool IsDone() const { return m_header.IsDone(); }
    // The block is registered with a device.
    [[nodiscard]] bool IsPrepared() const { return m_header.IsPrepared(); }
    std::uint32_t GetBufferLength() const { return m_header.dwBufferLength; }
    // Bytes of valid data, for playback: at most the block's size.
    void SetBufferLength(std::uint32_t length);

    platform::WaveBlockHeader& Header() { return m_header; }

private:
    int m_nSize;
    std::unique_ptr<char[]> m_pData;
    platform::WaveBlockHeader m_header;
};

} // namespace tesmira::audio
