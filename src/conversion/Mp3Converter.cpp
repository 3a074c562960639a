#include "Mp3Converter.h"

#include "ConverterProcessRun.h"
#include "Mp3FrameSearch.h"

#include "audio/CWaveFileReader.h"
#include "platform/files/RegularFile.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <unistd.h>

namespace tesmira::conversion
{
namespace
{
constexpr const char* kProgramName = "lame";

// isFile follows symbolic links, so a link to an executable passes, while a folder with its
// execute bit set does not.
bool IsExecutableFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isExecutable();
}

// Up to `size` bytes from `offset`; fewer only at the end of the file or on an error.
std::size_t ReadAt(int fd, off_t offset, std::uint8_t* buffer, std::size_t size)
{
    std::size_t got = 0;
    // pread may deliver less than asked, so it is repeated for the rest. A call interrupted by a
    // signal is retried; another error or the end of the file stops the loop with what was read so
    // far.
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
    // ProgramPath returns the install path even when nothing is there, so its answer has to be
    // tested again.
    return IsExecutableFile(ProgramPath());
}

std::unique_ptr<ConversionRun> Mp3Converter::PrepareDecode(const std::string& mp3Path,
                                                           const std::string& wavPath, Result& refusal) const
{
    return Prepare(Direction::Decode, mp3Path, wavPath, refusal);
}

std::unique_ptr<ConversionRun> Mp3Converter::PrepareEncode(const std::string& wavPath,
                                                           const std::string& mp3Path, Result& refusal) const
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

    ConverterProcessRun::Job job;
    job.program = ProgramPath();
    // The input's kind is named: the converter would otherwise go by the name's extension, and an
    // MP3 named ".wav" would be read as a WAV file.
    // Decoding says nothing but its errors: its progress display would be megabytes through the pipe
    // for an hour of sound, and the output's growth tells the progress instead.
    if (direction == Direction::Decode)
        job.arguments << QStringLiteral("--silent") << QStringLiteral("--mp3input")
                      << QStringLiteral("--decode");
    job.arguments << QString::fromStdString(ConverterArgumentPath(source));
    job.target = target;
    if (direction == Direction::Decode)
    {
        job.outputUsable = &Mp3Converter::IsPlayableWav;
        job.unusableText = "The converter produced no playable WAV data.";
        job.growingOutput = true;
        if (const std::optional<Mp3Estimate> estimate = Estimate(source))
        {
            job.expectedFrames = estimate->frames;
            // The converter's WAV header is 44 bytes; its samples are 16-bit.
            job.expectedOutputBytes = 44 + estimate->frames * estimate->channels * 2;
        }
    }
    else
    {
        job.outputUsable = &Mp3Converter::IsMp3Stream;
        job.unusableText = "The converter produced no MP3 data.";
    }
    return std::make_unique<ConverterProcessRun>(std::move(job));
}

std::string Mp3Converter::SourceRefusal(const std::string& path)
{
    const platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    return file.IsOpen() ? std::string() : platform::DescribeUnreadableFile(path, file) + ".";
}

bool Mp3Converter::IsPlayableWav(const std::string& path)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(path))
        return false;
    // A file that opens is not enough: without channels, a sample rate or data bytes there is
    // nothing to play.
    const bool playable = reader.Channels() != 0 && reader.SamplesPerSec() != 0 && reader.DataSize() != 0;
    reader.Close();
    return playable;
}

std::optional<Mp3Estimate> Mp3Converter::Estimate(const std::string& path)
{
    const platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    if (!file.IsOpen())
        return std::nullopt;
    const int fd = file.Fd();
    const off_t fileSize = ::lseek(fd, 0, SEEK_END);
    std::uint8_t head[10] = {};
    const std::size_t headBytes = ReadAt(fd, 0, head, sizeof head);
    const auto tagBytes = static_cast<off_t>(Id3v2TagBytes(head, headBytes));
    std::vector<std::uint8_t> bytes(kMp3SearchWindowBytes);
    bytes.resize(ReadAt(fd, tagBytes, bytes.data(), bytes.size()));
    const std::optional<std::size_t> first = FindMp3Frame(bytes, bytes.size() < kMp3SearchWindowBytes);
    if (!first || fileSize <= 0)
        return std::nullopt;
    std::uint8_t tail[3] = {};
    const bool id3v1 = fileSize >= 128 && ReadAt(fd, fileSize - 128, tail, 3) == 3 && tail[0] == 'T' &&
                       tail[1] == 'A' && tail[2] == 'G';
    const off_t streamStart = tagBytes + static_cast<off_t>(*first);
    const off_t streamEnd = fileSize - (id3v1 ? 128 : 0);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*first));
    return EstimateMp3(bytes,
                       streamEnd > streamStart ? static_cast<std::uint64_t>(streamEnd - streamStart) : 0);
}

bool Mp3Converter::IsMp3Stream(const std::string& path)
{
    const platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    if (!file.IsOpen())
        return false;
    const int fd = file.Fd();
    std::uint8_t head[10] = {};
    const std::size_t headBytes = ReadAt(fd, 0, head, sizeof head);
    // A frame header takes 4 bytes, so a shorter file cannot hold one.
    if (headBytes < 4)
        return false;

    // Behind any ID3v2 tag, as much of the stream as the frame search looks at.
    std::vector<std::uint8_t> bytes(kMp3SearchWindowBytes);
    // The vector has its full size while ReadAt fills it and is then cut to the bytes read. With a
    // tag size of 2000 and no footer, reading starts at 2010; a tag reaching past the end of the
    // file leaves the vector empty, and no frame is found.
    bytes.resize(ReadAt(fd, static_cast<off_t>(Id3v2TagBytes(head, headBytes)), bytes.data(), bytes.size()));
    // The window is 65536 + 3 * 1729 + 4 = 70727 bytes. Fewer are taken to reach the end of the
    // file, where the search accepts a single following frame.
    return FindMp3Frame(bytes, bytes.size() < kMp3SearchWindowBytes).has_value();
}

} // namespace tesmira::conversion
