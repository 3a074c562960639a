#include "CWaveFileWriter.h"

#include "audio/RiffBytes.h"

#include <algorithm>
#include <array>
#include <cassert>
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

CWaveFileWriter::CWaveFileWriter(std::uint32_t maxDataBytes)
    : m_nMaxDataBytes(std::min(maxDataBytes, kMaxDataBytes))
{
}

CWaveFileWriter::~CWaveFileWriter()
{
    // Whoever needs to know whether the file was finished closes it first and asks.
    (void)Close();
}

bool CWaveFileWriter::Open(const std::string& path, const PcmFormat& format)
{
    (void)Close(); // a file left open is given up for the new one
    m_lastError = WaveWriteError::None;
    m_lastErrno = 0;
    m_bBegun = false;
    if (!m_file.OpenForWriting(path))
    {
        m_lastErrno = m_file.LastErrno();
        return false;
    }
    m_format = format;
    m_nDataBytes = 0;
    m_nBytesSinceFixUp = 0;
    m_fixedOnce = false;
    return true;
}

bool CWaveFileWriter::Begin()
{
    if (!m_file.IsOpen() || m_bBegun)
        return Fail(WaveWriteError::NotOpen, 0);
    if (!m_file.Truncate(0))
    {
        FailFromFile();
        m_file.Discard();
        return false;
    }
    m_bBegun = true;

    std::array<std::uint8_t, kHeaderBytes> header{};
    riff::Put32(&header[0], riff::kRiff);
    riff::Put32(&header[8], riff::kWave);
    riff::Put32(&header[12], riff::kFmt);
    riff::Put32(&header[16], kPcmFormatBytes);
    PcmFormat written = m_format;
    written.cbSize = 0;
    const auto formatBytes = written.ToBytes();
    std::copy(formatBytes.begin(), formatBytes.end(), header.begin() + 20);
    riff::Put32(&header[38], riff::kData);
    // Sizes stay 0 until the first fix-up. The header only reaches the buffer here; a failure to
    // store it shows up at the first Write or at Close.
    if (!m_file.Write(header.data(), header.size()))
        FailFromFile();
    return true;
}

void CWaveFileWriter::Abandon()
{
    if (m_bBegun)
    {
        (void)Close(); // begun: what it holds is kept, finished as far as it goes
        return;
    }
    m_file.Discard();
}

bool CWaveFileWriter::Create(const std::string& path, const PcmFormat& format)
{
    return Open(path, format) && Begin();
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

bool CWaveFileWriter::FailFromFile()
{
    return Fail(ErrorFor(m_file.LastErrno()), m_file.LastErrno());
}

void CWaveFileWriter::KeepWhatReachedTheFile()
{
    const std::uint64_t onDisk = m_file.FlushedBytes();
    std::uint64_t data = onDisk > kHeaderBytes ? onDisk - kHeaderBytes : 0;
    // A frame cut by the failure is no sample: the data ends with the last whole frame, and so does
    // the file (cutting a file shorter needs no room on the disk).
    const std::uint32_t frame = m_format.nBlockAlign != 0 ? m_format.nBlockAlign : 1u;
    data -= data % frame;
    m_nDataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(data, m_nMaxDataBytes));
    if (onDisk >= kHeaderBytes)
        (void)m_file.Truncate(kHeaderBytes + m_nDataBytes); // the failure being recorded is the one told
}

std::int64_t CWaveFileWriter::Write(const void* data, std::size_t bytes)
{
    if (!m_file.IsOpen() || !m_bBegun)
    {
        m_lastError = WaveWriteError::NotOpen;
        m_lastErrno = 0;
        return -1;
    }
    if (m_lastError != WaveWriteError::None)
        return -1;
    if (bytes > m_nMaxDataBytes - m_nDataBytes)
    {
        // The whole frames that still fit are kept, so the file ends exactly at the limit's frame.
        const std::uint32_t frame = m_format.nBlockAlign != 0 ? m_format.nBlockAlign : 1u;
        const std::uint32_t room = m_nMaxDataBytes - m_nDataBytes;
        const std::uint32_t fits = room - room % frame;
        if (fits > 0 && Append(data, fits) < 0)
            return -1;
        Fail(WaveWriteError::FileTooLarge, 0);
        return -1;
    }
    return Append(data, bytes);
}

std::int64_t CWaveFileWriter::Append(const void* data, std::size_t bytes)
{
    if (bytes == 0)
        return 0;
    if (!m_file.Write(data, bytes))
    {
        // Whatever reached the file before the failure is sample data too.
        FailFromFile();
        KeepWhatReachedTheFile();
        return -1;
    }
    m_nDataBytes += static_cast<std::uint32_t>(bytes);
    assert(m_nDataBytes <= m_nMaxDataBytes); // Write keeps every append within the limit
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
    // After a failed flush only the whole frames that reached the file count; the sizes are still
    // fixed so the file stays readable up to there.
    if (!flushed)
    {
        FailFromFile();
        KeepWhatReachedTheFile();
    }
    if (m_file.FlushedBytes() < kHeaderBytes)
        return FailFromFile();

    const std::uint32_t pad = withPad && flushed ? (m_nDataBytes & 1u) : 0u;
    std::array<std::uint8_t, 4> riffSize{};
    std::array<std::uint8_t, 4> dataSize{};
    riff::Put32(riffSize.data(), kHeaderBytes - 8 + m_nDataBytes + pad);
    riff::Put32(dataSize.data(), m_nDataBytes);
    bool written = m_file.WriteAt(kDataSizeOffset, dataSize.data(), dataSize.size());
    written = m_file.WriteAt(kRiffSizeOffset, riffSize.data(), riffSize.size()) && written;
    if (!written)
        FailFromFile();
    return flushed && written;
}

bool CWaveFileWriter::Close()
{
    if (!m_file.IsOpen())
        return true;
    if (!m_bBegun)
    {
        // Opened for a recording that never began: nothing was written.
        m_file.Discard();
        return true;
    }
    bool ok = m_lastError == WaveWriteError::None;
    if (ok && (m_nDataBytes & 1u) != 0)
    {
        const std::uint8_t pad = 0;
        ok = m_file.Write(&pad, 1) || FailFromFile();
    }
    // The sizes are fixed even after a failure, so the data that did reach the file plays.
    ok = FixSizes(ok) && ok;
    if (!m_file.Close())
        ok = FailFromFile();
    m_bBegun = false;
    return ok;
}

} // namespace tesmira::audio
