#pragma once
// Writes RIFF WAVE files in one pass: a header with an 18-byte format chunk (sample data at offset
// 46), the sample data as given, and the size fields fixed in place. The sizes are also fixed (and
// the data handed to the system) once per second of sample data and after the first write, so a
// process that dies mid-recording leaves a playable file that lacks at most its last second.

#include "audio/CBufferedFile.h"
#include "audio/PcmFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tesmira::audio
{

// Why a writer stopped accepting data.
enum class WaveWriteError
{
    None,
    NotOpen,      // Write on a writer that is not open
    DiskFull,     // ENOSPC, EDQUOT: no room left on the file system
    FileTooLarge, // EFBIG (file size limit), or the 32-bit RIFF sizes would overflow
    IoError       // any other failure of the system's write
};

class CWaveFileWriter
{
public:
    // The largest data size whose RIFF size (38 + data + pad byte) still fits in 32 bits.
    static constexpr std::uint32_t kMaxDataBytes = 0xFFFFFFFFu - 38u - 1u;

    CWaveFileWriter() = default;
    ~CWaveFileWriter();

    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    // Creates (or cuts to length 0) the file and writes the header with sizes 0; false when the file
    // cannot be created or another writer holds it. The 18 format bytes are the record's, except
    // that the extra size is written as 0: the writer never writes extra format bytes.
    bool Create(const std::string& path, const PcmFormat& format);
    // Appends `bytes` bytes of sample data. Returns `bytes`, or -1 when the data was refused: the
    // writer is not open, the file system failed (disk full, file size limit) or the data would
    // take the file past the 32-bit sizes. After a failure every later Write is refused too;
    // LastError() tells why, and the file keeps the data that was accepted before it.
    std::int64_t Write(const void* data, std::size_t bytes);
    // Fixes the size fields (appending the pad byte for an odd data size) and closes the file.
    // Does nothing on a closed writer. False when the file could not be finished.
    bool Close();

    bool IsOpen() const { return m_file.IsOpen(); }
    const PcmFormat& Format() const { return m_format; }
    // Sample bytes accepted so far.
    std::uint32_t DataBytes() const { return m_nDataBytes; }

    WaveWriteError LastError() const { return m_lastError; }
    // The system's errno for DiskFull, FileTooLarge (0 for the 32-bit limit) and IoError.
    int LastErrno() const { return m_lastErrno; }

private:
    // Hands the buffered data to the system and writes the current RIFF and data sizes in place.
    bool FixSizes(bool withPad);
    bool Fail(WaveWriteError error, int errnoValue);
    std::uint32_t FixUpInterval() const;

    CBufferedFile m_file;
    PcmFormat m_format{};
    std::uint32_t m_nDataBytes = 0;
    std::uint32_t m_nBytesSinceFixUp = 0;
    bool m_fixedOnce = false;
    WaveWriteError m_lastError = WaveWriteError::None;
    int m_lastErrno = 0;
};

} // namespace tesmira::audio
