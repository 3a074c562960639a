#include "CWaveFileReader.h"

#include "audio/RiffBytes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace tesmira::audio
{

namespace
{
constexpr std::uint32_t kChunkHeaderBytes = 8;
constexpr std::uint32_t kPcmFieldsBytes = 16; // tag, channels, rate, average, align, bits
} // namespace

CWaveFileReader::~CWaveFileReader()
{
    Close();
}

void CWaveFileReader::Reset()
{
    m_format = PcmFormat{};
    m_extraFormat.clear();
    m_extraFormat.shrink_to_fit();
    m_riffChunk = Chunk{};
    m_dataChunk = Chunk{};
    m_nRemaining = m_nDuration = m_nBlockAlign = m_nAvgBytesPerSec = m_nDataSize = m_nPosition = 0;
}

void CWaveFileReader::Close()
{
    m_file.Close();
    Reset();
}

bool CWaveFileReader::Open(const std::string& path)
{
    Close();
    if (!m_file.OpenForReading(path) || !ReadHeader())
    {
        Close();
        return false;
    }
    // A file without a data chunk still opens: its data size stays 0 and reads give nothing.
    SeekData(0);
    m_nDataSize = m_dataChunk.size;
    m_nDuration = 0;
    if (m_nAvgBytesPerSec != 0)
    {
        const std::uint64_t ms = static_cast<std::uint64_t>(m_nDataSize) * 1000u / m_nAvgBytesPerSec;
        m_nDuration = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
    }
    m_nPosition = 0;
    return true;
}

bool CWaveFileReader::ReadHeader()
{
    std::array<std::uint8_t, 12> header{};
    if (m_file.Read(header.data(), header.size()) != header.size())
        return false;
    if (riff::Get32(&header[0]) != riff::kRiff || riff::Get32(&header[8]) != riff::kWave)
        return false;
    m_riffChunk = Chunk{riff::kRiff, riff::Get32(&header[4]), kChunkHeaderBytes};

    Chunk formatChunk;
    return FindSubChunk(riff::kFmt, formatChunk) && ReadFormat(formatChunk);
}

bool CWaveFileReader::ReadFormat(const Chunk& formatChunk)
{
    // Every field is read from inside the chunk: a short chunk is refused rather than filled with the
    // bytes of the chunk after it.
    if (formatChunk.size < kPcmFieldsBytes)
        return false;
    std::array<std::uint8_t, kPcmFormatBytes> fields{};
    if (m_file.Read(fields.data(), kPcmFieldsBytes) != kPcmFieldsBytes)
        return false;

    std::uint16_t extraSize = 0;
    const std::uint16_t tag = riff::Get16(&fields[0]);
    // PCM has no extra bytes, whatever the chunk's length; other formats name theirs in a 16-bit
    // count when the chunk has room for it.
    if (tag != kWaveFormatPcm && formatChunk.size >= kPcmFormatBytes)
    {
        if (m_file.Read(&fields[kPcmFieldsBytes], 2) != 2)
            return false;
        extraSize = riff::Get16(&fields[kPcmFieldsBytes]);
        if (kPcmFormatBytes + std::uint32_t{extraSize} > formatChunk.size)
            return false;
    }
    fields[16] = static_cast<std::uint8_t>(extraSize);
    fields[17] = static_cast<std::uint8_t>(extraSize >> 8);
    m_format = PcmFormat::FromBytes(fields.data());

    if (extraSize != 0)
    {
        try
        {
            m_extraFormat.resize(extraSize);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        if (m_file.Read(m_extraFormat.data(), extraSize) != extraSize)
            return false;
    }
    m_nBlockAlign = m_format.nBlockAlign;
    m_nAvgBytesPerSec = m_format.nAvgBytesPerSec;
    return true;
}

bool CWaveFileReader::FindSubChunk(std::uint32_t id, Chunk& found)
{
    const std::uint64_t formEnd = m_riffChunk.dataOffset + m_riffChunk.size;
    std::uint64_t offset = m_file.Tell();
    while (offset + kChunkHeaderBytes <= formEnd)
    {
        std::array<std::uint8_t, kChunkHeaderBytes> header{};
        if (!m_file.Seek(offset) || m_file.Read(header.data(), header.size()) != header.size())
            return false;
        const std::uint32_t size = riff::Get32(&header[4]);
        if (riff::Get32(&header[0]) == id)
        {
            found = Chunk{id, size, offset + kChunkHeaderBytes};
            return true;
        }
        // Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
        offset += kChunkHeaderBytes + std::uint64_t{size} + (size & 1u);
    }
    return false;
}

bool CWaveFileReader::SeekData(std::uint32_t offset)
{
    m_nRemaining = 0;
    if (!m_file.IsOpen() || !m_file.Seek(m_riffChunk.dataOffset + 4))
        return false;
    Chunk dataChunk;
    if (!FindSubChunk(riff::kData, dataChunk))
    {
        m_dataChunk = Chunk{};
        return false;
    }
    m_dataChunk = dataChunk;
    m_nPosition = offset;
    m_nRemaining = offset < dataChunk.size ? dataChunk.size - offset : 0;
    if (offset != 0 && !m_file.Seek(dataChunk.dataOffset + offset))
    {
        m_nRemaining = 0;
        return false;
    }
    return true;
}

std::uint32_t CWaveFileReader::Read(void* buffer, std::uint32_t length)
{
    if (!m_file.IsOpen())
        return 0;
    length = std::min(length, m_nRemaining);
    m_nRemaining -= length;
    if (length == 0)
        return 0;
    // A file that ends inside its data chunk: this read is dropped whole, as are all after it.
    if (m_file.Read(buffer, length) != length)
        return 0;
    m_nPosition += length;
    return length;
}

} // namespace tesmira::audio
