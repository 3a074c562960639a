#pragma once
// Writes RIFF WAVE files in one pass, in place: a header with an 18-byte format chunk (sample data
// at offset 46), the sample data as given, and the size fields fixed in place. The sizes are also
// fixed (and the data handed to the system) once per second of sample data and after the first
// write, so a process that dies mid-recording leaves a playable file that lacks at most its last
// second. Only regular files (or new names) are written; a failure to write, even while the file
// is finished, is reported, and the header always matches the whole frames the file holds.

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

    // `maxDataBytes` lowers the size limit (tests reach it without writing 4 GiB).
    explicit CWaveFileWriter(std::uint32_t maxDataBytes = kMaxDataBytes);
    ~CWaveFileWriter();

    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    // A recording in two steps, so that nothing is created or cut before the recording is sure to
    // start. Open takes the file without changing it (a new name is created empty); false when it
    // cannot be opened, another writer holds it, it is not a regular file (TargetNotRegular()) or a
    // symbolic link is in its place (TargetIsLink()); LastErrno() then says why.
    [[nodiscard]] bool Open(const std::string& path, const PcmFormat& format);
    // Cuts the opened file to length 0 and writes the header with sizes 0; false when the file
    // refused it (LastError() says why; the writer is then closed, the file as it was).
    [[nodiscard]] bool Begin();
    // Closes an opened file without writing to it: a file that Open created is removed again, any
    // other stays as it was. After Begin this is Close.
    void Abandon();
    // Open and Begin at once. The 18 format bytes are the record's, except that the extra size is
    // written as 0: the writer never writes extra format bytes.
    [[nodiscard]] bool Create(const std::string& path, const PcmFormat& format);
    // Appends `bytes` bytes of sample data. Returns `bytes`, or -1 when the data was refused: the
    // writer is not open, the file system failed (disk full, file size limit) or the data would
    // take the file past the size limit (then the whole frames that still fit are kept). After a
    // failure every later Write is refused too; LastError() tells why, and the file keeps the data
    // that was accepted before it.
    std::int64_t Write(const void* data, std::size_t bytes);
    // Finishes the file: appends the pad byte for an odd data size, fixes the size fields, hands the
    // data to the disk and closes. Does nothing on a closed writer. False when the file could not be
    // finished or an earlier write had failed; the file is still closed, its header matching the
    // whole frames that reached it.
    [[nodiscard]] bool Close();

    [[nodiscard]] bool IsOpen() const { return m_file.IsOpen(); }
    const PcmFormat& Format() const { return m_format; }
    // Sample bytes accepted so far.
    std::uint32_t DataBytes() const { return m_nDataBytes; }

    WaveWriteError LastError() const { return m_lastError; }
    // The system's errno for DiskFull, FileTooLarge (0 for the size limit) and IoError, and why the
    // last Open or Create failed.
    int LastErrno() const { return m_lastErrno; }
    // The last Open or Create refused the target: a folder, a device, a pipe or a link to one.
    [[nodiscard]] bool TargetNotRegular() const { return m_file.TargetNotRegular(); }
    // The last Open or Create refused the target because it is a symbolic link (never followed).
    [[nodiscard]] bool TargetIsLink() const { return m_file.TargetIsLink(); }
    // The failure is the limit of the RIFF sizes (about 4 GiB), not one of the file system.
    [[nodiscard]] bool ReachedSizeLimit() const
    {
        return m_lastError == WaveWriteError::FileTooLarge && m_lastErrno == 0;
    }

private:
    // Hands the buffered data to the system and writes the current RIFF and data sizes in place.
    [[nodiscard]] bool FixSizes(bool withPad);
    // After a failed write: the data is what reached the file, in whole frames; the file is cut there.
    void KeepWhatReachedTheFile();
    std::int64_t Append(const void* data, std::size_t bytes);
    bool Fail(WaveWriteError error, int errnoValue);
    bool FailFromFile();
    std::uint32_t FixUpInterval() const;

    CBufferedFile m_file;
    const std::uint32_t m_nMaxDataBytes;
    PcmFormat m_format{};
    bool m_bBegun = false;
    std::uint32_t m_nDataBytes = 0;
    std::uint32_t m_nBytesSinceFixUp = 0;
    bool m_fixedOnce = false;
    WaveWriteError m_lastError = WaveWriteError::None;
    int m_lastErrno = 0;
};

} // namespace tesmira::audio
