#include "CWaveFileReader.h"

#include "audio/RiffBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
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
    m_nRemaining = m_nDuration = m_nBlockAlign = m_nAvgBytesPerSec = m_nDataSize = m_nHeaderDataSize =
        m_nPosition = 0;
    m_bForm64 = false;
    m_bSizeLeftUnknown = false;
    m_bRiffSizeWrong = false;
    m_nHeaderRiffSize = 0;
    m_nFormEnd = 0;
    m_nDs64DataSize = 0;
}

void CWaveFileReader::Close()
{
    m_file.Close();
    Reset();
}

bool CWaveFileReader::Open(const std::string& path)
{
    Close();
    m_openError = WaveOpenError::None;
    m_nOpenErrno = 0;
    m_notRegularType = platform::FileType::Regular;

    platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    if (!file.IsOpen())
    {
        m_notRegularType = file.Type();
        m_nOpenErrno = file.Error();
        m_openError = file.Type() != platform::FileType::Regular ? WaveOpenError::NotRegularFile
                                                                 : WaveOpenError::CannotOpen;
        return false;
    }
    // The descriptor is open: taking it over cannot fail, and a file that reads nothing fails below.
    (void)m_file.AdoptForReading(file.Release());
    const WaveOpenError error = ReadHeader();
    if (error != WaveOpenError::None)
    {
        // A read the system failed is told apart from a file that is simply not WAV.
        const int readErrno = m_file.LastErrno();
        Close();
        m_openError = readErrno != 0 ? WaveOpenError::ReadFailed : error;
        m_nOpenErrno = readErrno;
        return false;
    }
    // A file without a data chunk still opens: its data size stays 0 and reads give nothing.
    if (!SeekData(0) && m_nFormEnd < m_file.FileSize())
    {
        m_nFormEnd = m_file.FileSize();
        if (SeekData(0))
            m_bRiffSizeWrong = true;
    }
    MeasureData();
    if (m_dataChunk.id == riff::kData)
        (void)m_file.Seek(m_dataChunk.dataOffset); // refused: the first Read reads nothing
    m_nRemaining = m_nDataSize;
    SetDuration();
    m_nPosition = 0;
    return true;
}

void CWaveFileReader::SetDuration()
{
    m_nDuration = 0;
    if (m_nAvgBytesPerSec != 0)
    {
        const std::uint64_t ms = m_nDataSize / m_nAvgBytesPerSec * 1000u +
                                 m_nDataSize % m_nAvgBytesPerSec * 1000u / m_nAvgBytesPerSec;
        m_nDuration = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
    }
}

bool CWaveFileReader::Regrow()
{
    if (!m_file.IsOpen() || m_dataChunk.id != riff::kData || m_dataChunk.dataOffset < kChunkHeaderBytes)
        return false;
    const std::uint64_t before = m_nDataSize;
    // The writer fixes the data chunk's size as it goes, or only at its end: what the header says now
    // counts, not what it said at open.
    m_file.DropBuffer();
    std::array<std::uint8_t, 4> size{};
    if (m_file.Seek(m_dataChunk.dataOffset - 4) && m_file.Read(size.data(), size.size()) == size.size())
        m_dataChunk.size = ChunkSize(riff::kData, riff::Get32(size.data()));
    m_bSizeLeftUnknown = false;
    MeasureData();
    m_file.DropBuffer();
    (void)m_file.Seek(m_dataChunk.dataOffset + m_nPosition); // refused: the next Read reads nothing
    m_nRemaining = m_nDataSize > m_nPosition ? m_nDataSize - m_nPosition : 0;
    SetDuration();
    return m_nDataSize > before;
}

void CWaveFileReader::MeasureData()
{
    m_nHeaderDataSize = m_dataChunk.size;
    m_nDataSize = m_nHeaderDataSize;
    if (m_dataChunk.id != riff::kData)
        return;
    const std::uint64_t fileSize = m_file.FileSize();
    const std::uint64_t held = fileSize > m_dataChunk.dataOffset ? fileSize - m_dataChunk.dataOffset : 0;
    const auto wholeFrames = [this](std::uint64_t bytes)
    { return m_nBlockAlign > 1 ? bytes - bytes % m_nBlockAlign : bytes; };
    if (held > m_nDataSize + (m_nDataSize & 1u) && !m_bForm64)
    {
        // A header a recorder never fixed, or one a converter wrote before it knew the size (past
        // 2 or 4 GiB): the data runs on to the file's end, unless another chunk (or an appended tag)
        // follows where the data says it ends.
        const std::uint64_t dataEnd = m_dataChunk.dataOffset + m_nDataSize + (m_nDataSize & 1u);
        if (!LooksLikeChunkAt(dataEnd))
            m_nDataSize = std::max(m_nDataSize, wholeFrames(held));
        return;
    }
    if (held >= m_nDataSize)
        return;
    // A size the writer left as "not known yet" is no claim the file fails to keep.
    m_bSizeLeftUnknown = !m_bForm64 && (m_nHeaderDataSize == 0xFFFFFFFFu || m_nHeaderDataSize == 0x80000000u);
    // Cut short (a copy that stopped, a full disk): what is there plays, up to the last whole frame.
    m_nDataSize = wholeFrames(held);
}

std::string CWaveFileReader::DescribeOpenError(const std::string& path) const
{
    const std::string notWav = path + " is not a readable WAV file: ";
    switch (m_openError)
    {
    case WaveOpenError::None:
        break;
    case WaveOpenError::CannotOpen:
        return "cannot open " + path + ": " + std::strerror(m_nOpenErrno != 0 ? m_nOpenErrno : EIO);
    case WaveOpenError::NotRegularFile:
        return path + " " + platform::FileTypeText(m_notRegularType) + ", not a regular file";
    case WaveOpenError::NotRiffWave:
        return notWav + "it does not start with a RIFF WAVE header";
    case WaveOpenError::NoFormatChunk:
        return notWav + "it has no format chunk";
    case WaveOpenError::BadFormatChunk:
        return notWav + "its format chunk is incomplete";
    case WaveOpenError::ReadFailed:
        return "cannot read " + path + ": " + std::strerror(m_nOpenErrno != 0 ? m_nOpenErrno : EIO);
    }
    return {};
}

WaveOpenError CWaveFileReader::ReadHeader()
{
    std::array<std::uint8_t, 12> header{};
    if (m_file.Read(header.data(), header.size()) != header.size())
        return WaveOpenError::NotRiffWave;
    const std::uint32_t form = riff::Get32(&header[0]);
    if ((form != riff::kRiff && form != riff::kRf64 && form != riff::kBw64) ||
        riff::Get32(&header[8]) != riff::kWave)
        return WaveOpenError::NotRiffWave;
    m_nHeaderRiffSize = riff::Get32(&header[4]);
    m_riffChunk = Chunk{riff::kRiff, m_nHeaderRiffSize, kChunkHeaderBytes};
    if (form != riff::kRiff)
    {
        m_bForm64 = true;
        if (const WaveOpenError error = ReadDs64(); error != WaveOpenError::None)
            return error;
    }
    m_nFormEnd = m_riffChunk.dataOffset + m_riffChunk.size;

    Chunk formatChunk;
    if (!FindSubChunkToFileEnd(riff::kFmt, formatChunk))
        return WaveOpenError::NoFormatChunk;
    return ReadFormat(formatChunk);
}

WaveOpenError CWaveFileReader::ReadFormat(const Chunk& formatChunk)
{
    // Every field is read from inside the chunk: a short chunk is refused rather than filled with the
    // bytes of the chunk after it.
    if (formatChunk.size < kPcmFieldsBytes)
        return WaveOpenError::BadFormatChunk;
    std::array<std::uint8_t, kPcmFormatBytes> fields{};
    if (m_file.Read(fields.data(), kPcmFieldsBytes) != kPcmFieldsBytes)
        return WaveOpenError::BadFormatChunk;

    std::uint16_t extraSize = 0;
    const std::uint16_t tag = riff::Get16(&fields[0]);
    // PCM has no extra bytes, whatever the chunk's length; other formats name theirs in a 16-bit
    // count when the chunk has room for it.
    if (tag != kWaveFormatPcm && formatChunk.size >= kPcmFormatBytes)
    {
        if (m_file.Read(&fields[kPcmFieldsBytes], 2) != 2)
            return WaveOpenError::BadFormatChunk;
        extraSize = riff::Get16(&fields[kPcmFieldsBytes]);
        if (kPcmFormatBytes + std::uint32_t{extraSize} > formatChunk.size)
            return WaveOpenError::BadFormatChunk;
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
            return WaveOpenError::BadFormatChunk;
        }
        if (m_file.Read(m_extraFormat.data(), extraSize) != extraSize)
            return WaveOpenError::BadFormatChunk;
    }
    m_nBlockAlign = m_format.nBlockAlign;
    m_nAvgBytesPerSec = m_format.nAvgBytesPerSec;
    return WaveOpenError::None;
}

WaveOpenError CWaveFileReader::ReadDs64()
{
    // "ds64", its size, then the RIFF size, the data size and the sample count, 64 bits each.
    std::array<std::uint8_t, kChunkHeaderBytes + 24> ds64{};
    if (m_file.Read(ds64.data(), ds64.size()) != ds64.size() || riff::Get32(&ds64[0]) != riff::kDs64 ||
        riff::Get32(&ds64[4]) < 24)
        return WaveOpenError::NotRiffWave;
    // No file is 2^62 bytes long; the cap keeps every offset sum of the chunk walk far from wrapping.
    constexpr std::uint64_t kLargestSize = std::uint64_t{1} << 62;
    if (m_riffChunk.size == riff::kSizeInDs64)
        m_riffChunk.size = std::min(riff::Get64(&ds64[8]), kLargestSize);
    m_nDs64DataSize = std::min(riff::Get64(&ds64[16]), kLargestSize);
    return m_file.Seek(m_riffChunk.dataOffset + 4) ? WaveOpenError::None : WaveOpenError::NotRiffWave;
}

std::uint64_t CWaveFileReader::ChunkSize(std::uint32_t id, std::uint32_t headerSize) const
{
    if (m_bForm64 && id == riff::kData && headerSize == riff::kSizeInDs64)
        return m_nDs64DataSize;
    return headerSize;
}

bool CWaveFileReader::FindSubChunkToFileEnd(std::uint32_t id, Chunk& found)
{
    const std::uint64_t start = m_file.Tell();
    if (FindSubChunk(id, found))
        return true;
    const std::uint64_t fileSize = m_file.FileSize();
    if (m_nFormEnd >= fileSize || !m_file.Seek(start))
        return false;
    const std::uint64_t formEnd = m_nFormEnd;
    m_nFormEnd = fileSize;
    if (FindSubChunk(id, found))
    {
        m_bRiffSizeWrong = true;
        return true;
    }
    m_nFormEnd = formEnd;
    return false;
}

bool CWaveFileReader::LooksLikeChunkAt(std::uint64_t offset)
{
    std::array<std::uint8_t, kChunkHeaderBytes> header{};
    if (!m_file.Seek(offset) || m_file.Read(header.data(), header.size()) != header.size())
        return false;
    // An ID3 tag or an old "TAG" trailer appended after the form is no sound either.
    if ((header[0] == 'I' && header[1] == 'D' && header[2] == '3') ||
        (header[0] == 'T' && header[1] == 'A' && header[2] == 'G'))
        return true;
    for (int i = 0; i < 4; ++i)
        if (header[i] < 0x20 || header[i] > 0x7E)
            return false;
    return offset + kChunkHeaderBytes + riff::Get32(&header[4]) <= m_file.FileSize();
}

bool CWaveFileReader::FindSubChunk(std::uint32_t id, Chunk& found)
{
    const std::uint64_t formEnd = m_nFormEnd;
    std::uint64_t offset = m_file.Tell();
    while (offset + kChunkHeaderBytes <= formEnd)
    {
        std::array<std::uint8_t, kChunkHeaderBytes> header{};
        if (!m_file.Seek(offset) || m_file.Read(header.data(), header.size()) != header.size())
            return false;
        const std::uint32_t chunkId = riff::Get32(&header[0]);
        const std::uint64_t size = ChunkSize(chunkId, riff::Get32(&header[4]));
        if (chunkId == id)
        {
            found = Chunk{id, size, offset + kChunkHeaderBytes};
            return true;
        }
        // Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
        offset += kChunkHeaderBytes + size + (size & 1u);
    }
    return false;
}

bool CWaveFileReader::SeekData(std::uint64_t offset)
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
    m_nRemaining = offset < m_nDataSize ? m_nDataSize - offset : 0;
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
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, m_nRemaining));
    m_nRemaining -= length;
    if (length == 0)
        return 0;
    const std::size_t got = m_file.Read(buffer, length);
    if (got != length)
    {
        // The file got shorter since it was opened, or the system failed the read: the whole
        // frames that came are handed out, and the data ends there.
        auto whole = static_cast<std::uint32_t>(got);
        if (m_nBlockAlign > 1)
            whole -= whole % m_nBlockAlign;
        m_nRemaining = 0;
        m_nPosition += whole;
        return whole;
    }
    m_nPosition += length;
    return length;
}

} // namespace tesmira::audio
