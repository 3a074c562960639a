#pragma once
// Reads RIFF WAVE files: the format, the size and the duration of the sample data, and the sample
// data in pieces from any position. Chunks may come in any order; a file opens and seeks without its
// data being read. Only a regular file is opened (nothing waits on a FIFO or a device), and a file
// that ends before its data chunk does is read up to its last whole frame. Sizes and positions are
// 64-bit: the forms RF64 and BW64 take theirs from the "ds64" chunk, and a plain RIFF file whose
// data size is the value a writer leaves for "not known yet" (0xFFFFFFFF, 0x80000000) or was never
// fixed is read to the end of the file, past 4 GiB too.

#include "audio/CBufferedFile.h"
#include "audio/PcmFormat.h"
#include "platform/files/RegularFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesmira::audio
{

// Why the last Open failed.
enum class WaveOpenError
{
    None,
    CannotOpen,     // the system refused the open (OpenErrno() tells why)
    NotRegularFile, // a FIFO, device, socket or directory (DescribeOpenError names which)
    NotRiffWave,    // too short for a RIFF WAVE header, or another kind of file
    NoFormatChunk,
    BadFormatChunk, // shorter than its fields, or naming more extra bytes than it holds
    ReadFailed      // the system failed a read of the header (OpenErrno() tells why)
};

class CWaveFileReader
{
public:
    CWaveFileReader() = default;
    ~CWaveFileReader();

    CWaveFileReader(const CWaveFileReader&) = delete;
    CWaveFileReader& operator=(const CWaveFileReader&) = delete;

    // Opens the file and reads its header; the reader is then at data offset 0. On false the reader
    // is closed and empty, and OpenError() says why.
    [[nodiscard]] bool Open(const std::string& path);
    WaveOpenError OpenError() const { return m_openError; }
    int OpenErrno() const { return m_nOpenErrno; }
    // One line naming `path` (the path given to the failed Open) and what was wrong with it.
    std::string DescribeOpenError(const std::string& path) const;
    // Makes the next Read start `offset` bytes into the sample data.
    [[nodiscard]] bool SeekData(std::uint64_t offset);
    // Copies up to `length` bytes of sample data; fewer at the end of the data, 0 at the end or on
    // an error. When the file turns out shorter than it was at open, or a read fails, the read hands
    // out the whole frames it got and the data ends there.
    std::uint32_t Read(void* buffer, std::uint32_t length);
    // For a file another writer is still appending to (GrowingWave): takes the data size afresh from
    // the data chunk's header and the file's length now, as Open would, keeping the read position.
    // True when more data can be read than before.
    [[nodiscard]] bool Regrow();
    void Close();

    [[nodiscard]] bool IsOpen() const { return m_file.IsOpen(); }

    // The file's format: the six fields and the extra size of the format chunk; extra format bytes
    // (non-PCM formats only) come separately.
    const PcmFormat& Format() const { return m_format; }
    const std::vector<std::uint8_t>& ExtraFormatBytes() const { return m_extraFormat; }
    std::uint16_t FormatTag() const { return m_format.wFormatTag; }
    std::uint16_t Channels() const { return m_format.nChannels; }
    std::uint32_t SamplesPerSec() const { return m_format.nSamplesPerSec; }
    std::uint16_t BitsPerSample() const { return m_format.wBitsPerSample; }
    std::uint32_t BlockAlign() const { return m_nBlockAlign; }
    std::uint32_t AvgBytesPerSec() const { return m_nAvgBytesPerSec; }

    // Bytes of sample data the file held at open (0 when it has no data chunk); not changed by
    // reading. The data chunk's size, or for a truncated file the whole frames it still holds.
    std::uint64_t DataSize() const { return m_nDataSize; }
    // The size the data chunk's header gives (in an RF64/BW64 file the ds64 chunk's).
    std::uint64_t HeaderDataSize() const { return m_nHeaderDataSize; }
    // Whether the file is an RF64 or BW64 file.
    [[nodiscard]] bool Is64BitForm() const { return m_bForm64; }
    // Whether the file ends before the data chunk its header describes (a size the writer left
    // as "not known yet" does not count).
    [[nodiscard]] bool IsTruncated() const { return m_nDataSize < m_nHeaderDataSize && !m_bSizeLeftUnknown; }
    // A recorder that died before fixing its header leaves a RIFF or data size of 0, or one that
    // counts less than the file holds. The chunks are then looked for up to the end of the file
    // (RiffSizeWrong), and a data chunk that is the last of the file and says less than follows it
    // is read to the file's last whole frame (DataSizeWrong; HeaderDataSize keeps what it said).
    [[nodiscard]] bool RiffSizeWrong() const { return m_bRiffSizeWrong; }
    [[nodiscard]] bool DataSizeWrong() const { return m_nDataSize > m_nHeaderDataSize || m_bSizeLeftUnknown; }
    std::uint32_t HeaderRiffSize() const { return m_nHeaderRiffSize; }
    // Milliseconds: data size × 1000 ÷ average bytes per second in 64-bit arithmetic, 0 when the
    // average is 0, saturated at the largest 32-bit value.
    std::uint32_t Duration() const { return m_nDuration; }
    // Offset of the next byte Read hands out, from the start of the sample data.
    std::uint64_t Position() const { return m_nPosition; }

private:
    struct Chunk
    {
        std::uint32_t id = 0;
        std::uint64_t size = 0;
        std::uint64_t dataOffset = 0; // file offset of the chunk's first data byte
    };

    WaveOpenError ReadHeader();
    void SetDuration();
    // The data the file holds of its data chunk, in whole frames when it is cut short.
    void MeasureData();
    WaveOpenError ReadFormat(const Chunk& formatChunk);
    // The ds64 chunk of an RF64/BW64 file, which must come first after the form type.
    WaveOpenError ReadDs64();
    // The chunk's size: in an RF64/BW64 file a header size of 0xFFFFFFFF means the real size is the
    // one the ds64 chunk gives.
    std::uint64_t ChunkSize(std::uint32_t id, std::uint32_t headerSize) const;
    // Looks for a sub-chunk of the RIFF form from the current file position on; leaves the file at
    // the found chunk's data.
    [[nodiscard]] bool FindSubChunk(std::uint32_t id, Chunk& found);
    // Looks for the chunk within the form, and when the form's size stops short of the file, in the
    // rest of the file too (then the form's size is taken as wrong).
    [[nodiscard]] bool FindSubChunkToFileEnd(std::uint32_t id, Chunk& found);
    // Whether the bytes at `offset` could be the header of another chunk (or a tag appended to the
    // file): four printable characters, and a size that fits in the file.
    [[nodiscard]] bool LooksLikeChunkAt(std::uint64_t offset);
    void Reset();

    CBufferedFile m_file;
    PcmFormat m_format{};
    std::vector<std::uint8_t> m_extraFormat;
    Chunk m_riffChunk;
    Chunk m_dataChunk;
    std::uint64_t m_nRemaining = 0; // bytes of the data chunk not yet read
    std::uint32_t m_nDuration = 0;
    std::uint32_t m_nBlockAlign = 0;
    std::uint32_t m_nAvgBytesPerSec = 0;
    std::uint64_t m_nDataSize = 0;
    std::uint64_t m_nHeaderDataSize = 0;
    std::uint64_t m_nPosition = 0;
    bool m_bForm64 = false;
    bool m_bSizeLeftUnknown = false;
    bool m_bRiffSizeWrong = false;
    std::uint32_t m_nHeaderRiffSize = 0;
    std::uint64_t m_nFormEnd = 0; // where the chunk walk stops: the form's end, or the file's
    std::uint64_t m_nDs64DataSize = 0;
    WaveOpenError m_openError = WaveOpenError::None;
    int m_nOpenErrno = 0;
    platform::FileType m_notRegularType = platform::FileType::Regular;
};

} // namespace tesmira::audio
