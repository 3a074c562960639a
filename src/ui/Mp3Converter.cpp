#include "Mp3Converter.h"

#include "audio/CWaveFileReader.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::ui
{
namespace
{
constexpr const char* kProgramName = "lame";

bool IsExecutableFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isExecutable();
}

// An MPEG audio frame header: 11 sync bits, a valid version, layer, bit rate and sample rate.
bool IsFrameHeader(const std::uint8_t* b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    const int version = (b[1] >> 3) & 0x03;
    const int layer = (b[1] >> 1) & 0x03;
    const int bitrate = (b[2] >> 4) & 0x0F;
    const int rate = (b[2] >> 2) & 0x03;
    return version != 1 && layer != 0 && bitrate != 0x0F && rate != 0x03;
}

// How far behind the start of the stream (after any ID3v2 tag) its first frame is looked for: encoders
// and editors leave padding or junk there, which the converter skips.
constexpr std::size_t kFrameSearchBytes = 64 * 1024;
// A frame found behind padding counts only with this many frames following it in step (or the stream
// ending after one of them): random bytes hold a frame-header look-alike every few kilobytes.
constexpr int kConfirmingFrames = 2;
// The longest frame there is (MPEG-1 layer II at 384 kbit/s and 32 kHz, padded).
constexpr std::size_t kLongestFrameBytes = 1729;

// The bytes of the frame a header starts, 0 for a free-format frame (whose length no header tells).
std::size_t FrameBytes(const std::uint8_t* b)
{
    static constexpr int kBitrates[2][3][15] = {
        // MPEG-1: layer I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG-2 and 2.5: layer I, II, III
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const int version = (b[1] >> 3) & 0x03; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((b[1] >> 1) & 0x03);
    const int kbits = kBitrates[version == 3 ? 0 : 1][layer - 1][(b[2] >> 4) & 0x0F];
    const int rate = kRates[(b[2] >> 2) & 0x03] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int padding = (b[2] >> 1) & 0x01;
    if (kbits == 0)
        return 0;
    if (layer == 1)
        return static_cast<std::size_t>((12 * kbits * 1000 / rate + padding) * 4);
    const int perSlot = layer == 3 && version != 3 ? 72 : 144;
    return static_cast<std::size_t>(perSlot * kbits * 1000 / rate + padding);
}

// Version, layer and sample rate: what every frame of one stream shares.
bool SameStream(const std::uint8_t* a, const std::uint8_t* b)
{
    return (a[1] & 0x1E) == (b[1] & 0x1E) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// True when the frame header at `at` is followed in step by kConfirmingFrames more frames of the same
// stream, or by fewer and then the end of the file or its ID3v1 tag. `bytes` holds the file from the
// search start; `toEnd` tells whether it reaches the file's end.
bool FramesFollow(const std::vector<std::uint8_t>& bytes, std::size_t at, bool toEnd)
{
    std::size_t frame = at;
    for (int confirmed = 0; confirmed < kConfirmingFrames; ++confirmed)
    {
        const std::size_t length = FrameBytes(&bytes[frame]);
        if (length == 0)
            return false;
        const std::size_t next = frame + length;
        const bool ended = toEnd && (next == bytes.size() ||
                                     (next + 128 == bytes.size() && std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(next),
                                                                               bytes.begin() + static_cast<std::ptrdiff_t>(next) + 3,
                                                                               "TAG")));
        if (ended)
            return confirmed > 0;
        if (next + 4 > bytes.size() || !IsFrameHeader(&bytes[next]) || !SameStream(&bytes[at], &bytes[next]))
            return false;
        frame = next;
    }
    return true;
}

// Opens `path` for reading only when it is a regular file, without blocking on it: an ordinary open
// of a FIFO waits for a writer, and a device or socket never ends. Returns -1 and says why otherwise.
int OpenRegularFile(const std::string& path, std::string& refusal)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        refusal = path + " cannot be opened: " + std::strerror(errno) + ".";
        return -1;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        refusal = path + " is not a regular file.";
        return -1;
    }
    return fd;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { ::close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

private:
    int m_fd;
};

// Up to `size` bytes from `offset`; fewer only at the end of the file or on an error.
std::size_t ReadAt(int fd, off_t offset, std::uint8_t* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size)
    {
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace

Mp3Converter::Mp3Converter(std::string installDirectory) : m_strInstallDirectory(std::move(installDirectory))
{
}

std::string Mp3Converter::ProgramPath() const
{
    const std::string installed = m_strInstallDirectory + kProgramName;
    if (IsExecutableFile(installed))
        return installed;
    const QString onPath = QStandardPaths::findExecutable(QString::fromLatin1(kProgramName));
    if (!onPath.isEmpty())
        return onPath.toStdString();
    return installed;
}

bool Mp3Converter::ProgramExists() const
{
    return IsExecutableFile(ProgramPath());
}

std::unique_ptr<ConversionRun> Mp3Converter::PrepareDecode(const std::string& mp3Path, const std::string& wavPath,
                                                           Result& refusal) const
{
    return Prepare(Direction::Decode, mp3Path, wavPath, refusal);
}

std::unique_ptr<ConversionRun> Mp3Converter::PrepareEncode(const std::string& wavPath, const std::string& mp3Path,
                                                           Result& refusal) const
{
    return Prepare(Direction::Encode, wavPath, mp3Path, refusal);
}

std::unique_ptr<ConversionRun> Mp3Converter::Prepare(Direction direction, const std::string& source,
                                                     const std::string& target, Result& refusal) const
{
    if (!ProgramExists())
    {
        refusal = {Outcome::NotFound, {}};
        return nullptr;
    }
    // The source is looked at before anything reads it: a pipe, device, socket or folder would block
    // the reader or never end, and is refused at once.
    if (std::string notRegular = SourceRefusal(source); !notRegular.empty())
    {
        refusal = {Outcome::Failed, notRegular};
        return nullptr;
    }
    // The converter reports success for inputs it cannot read (it decodes noise from random bytes
    // and encodes any file as raw samples), so the input is checked first.
    if (direction == Direction::Decode && !IsMp3Stream(source))
    {
        refusal = {Outcome::Failed,
                   source + " is not an MP3 file: no MPEG audio frame begins within its first 64 KiB."};
        return nullptr;
    }
    if (direction == Direction::Encode && !IsPlayableWav(source))
    {
        refusal = {Outcome::Failed, source + " is not a WAV file with sample data."};
        return nullptr;
    }

    ConversionRun::Job job;
    job.program = ProgramPath();
    if (direction == Direction::Decode)
        job.arguments << QStringLiteral("--decode");
    job.arguments << QString::fromStdString(source);
    job.target = target;
    if (direction == Direction::Decode)
    {
        job.outputUsable = &Mp3Converter::IsPlayableWav;
        job.unusableText = "The converter produced no playable WAV data.";
    }
    else
    {
        job.outputUsable = &Mp3Converter::IsMp3Stream;
        job.unusableText = "The converter produced no MP3 data.";
    }
    return std::make_unique<ConversionRun>(std::move(job));
}

std::string Mp3Converter::SourceRefusal(const std::string& path)
{
    std::string refusal;
    const int fd = OpenRegularFile(path, refusal);
    if (fd >= 0)
        ::close(fd);
    return refusal;
}
bool Mp3Converter::IsPlayableWav(const std::string& path)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(path))
        return false;
    const bool playable = reader.Channels() != 0 && reader.SamplesPerSec() != 0 && reader.DataSize() != 0;
    reader.Close();
    return playable;
}

bool Mp3Converter::IsMp3Stream(const std::string& path)
{
    std::string refusal;
    const int fd = OpenRegularFile(path, refusal);
    if (fd < 0)
        return false;
    const FileDescriptor file(fd);
    std::uint8_t head[10] = {};
    const std::size_t headBytes = ReadAt(fd, 0, head, sizeof head);
    if (headBytes < 4)
        return false;

    off_t start = 0;
    // An ID3v2 tag before the first frame: 10 header bytes, a size in 7-bit groups, and 10 bytes of
    // footer when its flags say so.
    if (headBytes == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
        start = 10 + ((off_t(head[6] & 0x7F) << 21) | (off_t(head[7] & 0x7F) << 14) | (off_t(head[8] & 0x7F) << 7) |
                      off_t(head[9] & 0x7F)) +
                ((head[5] & 0x10) != 0 ? 10 : 0);

    // Enough to confirm a frame that starts at the last place searched.
    const std::size_t wanted = kFrameSearchBytes + (kConfirmingFrames + 1) * kLongestFrameBytes + 4;
    std::vector<std::uint8_t> bytes(wanted);
    bytes.resize(ReadAt(fd, start, bytes.data(), wanted));
    const bool toEnd = bytes.size() < wanted;
    if (bytes.size() < 4)
        return false;

    // An encoder writes a frame header right at the start of the stream.
    if (IsFrameHeader(bytes.data()))
        return true;
    const std::size_t last = std::min(kFrameSearchBytes, bytes.size() - 4);
    for (std::size_t at = 1; at <= last; ++at)
    {
        if (IsFrameHeader(&bytes[at]) && FramesFollow(bytes, at, toEnd))
            return true;
    }
    return false;
}

} // namespace tesmira::ui
