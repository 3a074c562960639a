/*
 * Reads a PCM WAV file into memory in one forward pass and writes WAV files piece by piece. The
 * reader walks the chunks, picks up the format on the way and stops at the data chunk. The writer
 * first puts down a 44-byte header, then counts the bytes it appends and goes back to fill in the
 * two size fields. Numbers are taken apart and put together byte by byte, so the file's
 * little-endian order holds on any machine. Append works only between a successful opening in
 * Create and the next Close.
 */
#include "VirtualWavFile.h"

#include "platform/files/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace tesmira::platform
{
namespace
{
std::uint32_t Get32(const unsigned char* p)
{
    // Lowest byte first: 44 AC 00 00 (hex) gives 0x0000AC44, which is 44100. Each byte is widened
    // before its shift, because shifting a promoted int by 24 could run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
} // namespace

bool ReadPcmWavFile(const std::string& path, WaveDeviceFormat& format, std::vector<char>& data,
                    std::string& error)
{
    // Only a regular file: a FIFO or a device named as a device's source would hold the program.
    ReadableFile source = OpenRegularFileForReading(path);
    // fdopen takes the descriptor over only when it succeeds. On failure `source` still owns it,
    // and errno tells why.
    std::unique_ptr<std::FILE, FileCloser> file(source.IsOpen() ? ::fdopen(source.Fd(), "rb") : nullptr);
    if (!file)
    {
        error = "cannot open " + path + ": " +
                (source.IsOpen() ? std::string(std::strerror(errno)) : source.Problem());
        return false;
    }
    // The FILE closes the descriptor from here on; if `source` kept it too, it would be closed
    // twice.
    source.Release();
    unsigned char riff[12];
    // The size in bytes 4 to 7 is not looked at; the chunk sizes alone guide the walk.
    if (std::fread(riff, 1, sizeof riff, file.get()) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
    {
        error = path + " is not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (;;)
    {
        unsigned char chunk[8];
        // Running out of chunk headers is how a missing chunk shows; the message depends on how
        // far the walk came.
        if (std::fread(chunk, 1, sizeof chunk, file.get()) != sizeof chunk)
        {
            error = path + (haveFormat ? " has no data chunk" : " has no format chunk");
            return false;
        }
        const std::uint32_t size = Get32(chunk + 4);
        // Chunks are padded to an even length and the size field leaves the padding out: a chunk
        // of size 5 takes 6 bytes. Without this step every later chunk header would be read one
        // byte off.
        const long padded = static_cast<long>(size) + static_cast<long>(size & 1u);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            std::array<unsigned char, 16> fmt{};
            // The first 16 bytes hold all the fields used here. A longer format chunk is accepted
            // and its remainder skipped below: for size 18 the seek goes 2 bytes on.
            if (size < fmt.size() || std::fread(fmt.data(), 1, fmt.size(), file.get()) != fmt.size())
            {
                error = path + " has a short format chunk";
                return false;
            }
            const std::uint16_t tag = Get16(fmt.data());
            if (tag != kFormatPcm && tag != kFormatExtensible)
            {
                error = path + " is not PCM";
                return false;
            }
            format.channels = Get16(fmt.data() + 2);
            format.samplesPerSec = Get32(fmt.data() + 4);
            format.bitsPerSample = Get16(fmt.data() + 14);
            haveFormat = true;
            if (std::fseek(file.get(), padded - static_cast<long>(fmt.size()), SEEK_CUR) != 0)
                return false;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // Other chunks may stand before, between or after these two, but the format must
            // precede the data, since the walk ends at the data chunk.
            if (!haveFormat)
            {
                error = path + " has its data before its format";
                return false;
            }
            data.resize(size);
            // Cuts the buffer to what was really there: if the chunk promises 1000 bytes and the
            // file ends after 600, the caller gets 600 and the read still succeeds.
            data.resize(std::fread(data.data(), 1, size, file.get()));
            return true;
        }
        else if (std::fseek(file.get(), padded, SEEK_CUR) != 0)
        {
            error = path + " is truncated";
            return false;
        }
    }
}

VirtualWavWriter::~VirtualWavWriter()
{
    Close();
}

bool VirtualWavWriter::Create(const std::string& path, const WaveDeviceFormat& format)
{
    // A writer can be used again: the earlier file gets its final sizes before m_file is replaced.
    Close();
    // Only a regular file (or a new name) takes the output, and never through a symbolic link: the
    // scenario names it, and a link or a pipe there must not be written through or wait for a reader.
    FileType type = FileType::Regular;
    if (ExistsAsNonRegularFile(path, type))
        return false;
    // O_NOFOLLOW makes the open fail on a symbolic link as the last part of the path, and
    // O_NONBLOCK keeps the open itself from waiting on a pipe.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr)
    {
        ::close(fd);
        return false;
    }
    m_nDataBytes = 0;
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header. The sizes at offsets
    // 4 and 40 stay zero here and are filled in by WriteSizes.
    unsigned char header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    Put32(header + 16, 16);
    Put16(header + 20, format.floatSamples ? kFormatIeeeFloat : kFormatPcm);
    Put16(header + 22, format.channels);
    Put32(header + 24, format.samplesPerSec);
    Put32(header + 28, format.BytesPerSecond());
    Put16(header + 32, static_cast<std::uint16_t>(format.FrameBytes()));
    Put16(header + 34, format.bitsPerSample);
    std::memcpy(header + 36, "data", 4);
    const bool written = std::fwrite(header, 1, sizeof header, m_file) == sizeof header;
    // Makes the header describe an empty recording (36 and 0) and leaves the position at the end,
    // where Append goes on.
    WriteSizes();
    return written;
}

bool VirtualWavWriter::Append(const char* data, std::size_t bytes)
{
    if (m_file == nullptr)
        return false;
    const std::size_t written = std::fwrite(data, 1, bytes, m_file);
    // Counts what was written, not what was asked for, so the header also fits after a short
    // write.
    m_nDataBytes += static_cast<std::uint32_t>(written);
    return written == bytes;
}

// Needs an open file. The field at 4 counts everything after the first 8 bytes: 36 of header, the
// data and its padding. The field at 40 counts the data alone. For 5 data bytes they become 42 and
// 5.
void VirtualWavWriter::WriteSizes()
{
    unsigned char size[4];
    Put32(size, 36 + m_nDataBytes + (m_nDataBytes & 1u));
    std::fseek(m_file, 4, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    Put32(size, m_nDataBytes);
    std::fseek(m_file, 40, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    std::fseek(m_file, 0, SEEK_END);
}

void VirtualWavWriter::Close()
{
    if (m_file == nullptr)
        return;
    // The padding byte is not added to m_nDataBytes; WriteSizes allows for it itself. It must go
    // out first, while the position is still right behind the data.
    if (m_nDataBytes & 1u)
        std::fputc(0, m_file);
    WriteSizes();
    std::fclose(m_file);
    // Makes a second Close do nothing, so the destructor may follow an explicit one.
    m_file = nullptr;
}

} // namespace tesmira::platform
