#include "CWaveFileWriter.h"

#include "audio/RiffBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace tesmira::audio
{

namespace
{
constexpr std::uint64_t kRiffSizeOffset = 4;
constexpr std::uint64_t kDataSizeOffset = 42;
constexpr std::uint32_t kHeaderBytes = 46;
// Used when a format claims 0 average bytes per second: about one second of CD audio.
constexpr std::uint32_t kFallbackFixUpBytes = 176400;

WaveWriteError ErrorFor(int errnoValue)
{
    switch (errnoValue)
    {
    case ENOSPC:
    case EDQUOT:
        return WaveWriteError::DiskFull;
    case EFBIG:
        return WaveWriteError::FileTooLarge;
    default:
        return WaveWriteError::IoError;
    }
}
} // namespace

CWaveFileWriter::~CWaveFileWriter()
{
    Close();
}

bool CWaveFileWriter::Create(const std::string& path, const PcmFormat& format)
{
    Close();
    m_lastError = WaveWriteError::None;
    m_lastErrno = 0;
    if (!m_file.CreateForWriting(path))
        return false;
    m_format = format;
    m_nDataBytes = 0;
    m_nBytesSinceFixUp = 0;
    m_fixedOnce = false;

    std::array<std::uint8_t, kHeaderBytes> header{};
    riff::Put32(&header[0], riff::kRiff);
    riff::Put32(&header[8], riff::kWave);
    riff::Put32(&header[12], riff::kFmt);
    riff::Put32(&header[16], kPcmFormatBytes);
    PcmFormat written = format;
    written.cbSize = 0;
    const auto formatBytes = written.ToBytes();
    std::copy(formatBytes.begin(), formatBytes.end(), header.begin() + 20);
    riff::Put32(&header[38], riff::kData);
    // Sizes stay 0 until the first fix-up. A failure here shows up at the first Write.
    if (!m_file.Write(header.data(), header.size()))
        Fail(ErrorFor(m_file.LastErrno()), m_file.LastErrno());
    return true;
}

std::uint32_t CWaveFileWriter::FixUpInterval() const
{
    return m_format.nAvgBytesPerSec != 0 ? m_format.nAvgBytesPerSec : kFallbackFixUpBytes;
}

bool CWaveFileWriter::Fail(WaveWriteError error, int errnoValue)
{
    if (m_lastError == WaveWriteError::None)
    {
        m_lastError = error;
        m_lastErrno = errnoValue;
    }
    return false;
}

std::int64_t CWaveFileWriter::Write(const void* data, std::size_t bytes)
{
    if (!m_file.IsOpen())
    {
        m_lastError = WaveWriteError::NotOpen;
        m_lastErrno = 0;
        return -1;
    }
    if (m_lastError != WaveWriteError::None)
        return -1;
    if (bytes > kMaxDataBytes - m_nDataBytes)
    {
        Fail(WaveWriteError::FileTooLarge, 0);
        return -1;
    }
    if (bytes == 0)
        return 0;
    if (!m_file.Write(data, bytes))
    {
        // Whatever reached the file before the failure is sample data too.
        const std::uint64_t onDisk = m_file.FlushedBytes();
        m_nDataBytes = onDisk > kHeaderBytes ? static_cast<std::uint32_t>(onDisk - kHeaderBytes) : 0;
        Fail(ErrorFor(m_file.LastErrno()), m_file.LastErrno());
        return -1;
    }
    m_nDataBytes += static_cast<std::uint32_t>(bytes);
    m_nBytesSinceFixUp += static_cast<std::uint32_t>(bytes);
    if (!m_fixedOnce || m_nBytesSinceFixUp >= FixUpInterval())
    {
        if (!FixSizes(false))
            return -1;
    }
    return static_cast<std::int64_t>(bytes);
}

bool CWaveFileWriter::FixSizes(bool withPad)
{
    m_fixedOnce = true;
    m_nBytesSinceFixUp = 0;
    const bool flushed = m_file.Flush();
    // After a failed flush only the bytes that reached the file count; the sizes are still fixed
    // so the file stays readable up to there.
    const std::uint64_t onDisk = m_file.FlushedBytes();
    if (!flushed)
        m_nDataBytes = onDisk > kHeaderBytes ? static_cast<std::uint32_t>(onDisk - kHeaderBytes) : 0;
    if (onDisk < kHeaderBytes)
        return Fail(ErrorFor(m_file.LastErrno()), m_file.LastErrno());

    const std::uint32_t pad = withPad && flushed ? (m_nDataBytes & 1u) : 0u;
    std::array<std::uint8_t, 4> riffSize{};
    std::array<std::uint8_t, 4> dataSize{};
    riff::Put32(riffSize.data(), kHeaderBytes - 8 + m_nDataBytes + pad);
    riff::Put32(dataSize.data(), m_nDataBytes);
    bool written = m_file.WriteAt(kDataSizeOffset, dataSize.data(), dataSize.size());
    written = m_file.WriteAt(kRiffSizeOffset, riffSize.data(), riffSize.size()) && written;
    if (!flushed || !written)
        return Fail(ErrorFor(m_file.LastErrno()), m_file.LastErrno());
    return true;
}

bool CWaveFileWriter::Close()
{
    if (!m_file.IsOpen())
        return true;
    bool ok = true;
    if (m_lastError == WaveWriteError::None && (m_nDataBytes & 1u) != 0)
    {
        const std::uint8_t pad = 0;
        ok = m_file.Write(&pad, 1);
    }
    // The sizes are fixed even after a failure, so the data that did reach the file plays.
    ok = FixSizes(ok && m_lastError == WaveWriteError::None) && ok;
    ok = m_file.Close() && ok;
    return ok;
}

} // namespace tesmira::audio
