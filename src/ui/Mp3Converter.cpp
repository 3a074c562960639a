#include "Mp3Converter.h"

#include "audio/CWaveFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tesmira::ui
{
namespace
{
constexpr const char* kProgramName = "lame";
// The tail of the converter's messages that goes into an error report.
constexpr qsizetype kErrorTextLimit = 600;
constexpr qsizetype kErrorLines = 6;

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

// A fresh file beside a target that the converter writes into, removed unless it took the target's
// name. It is created exclusively with the mode any new file gets (0666 less the umask, or the
// folder's default ACL), so the target ends up as a file saved any other way would, not private.
class PendingOutput
{
public:
    // ".<name>-XXXXXX.<suffix>" in the target's folder.
    explicit PendingOutput(const QFileInfo& target)
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            std::string unique;
            for (int i = 0; i < 6; ++i)
                unique += kLetters[letter(random)];
            const std::string path = (target.absolutePath() + QStringLiteral("/.") + target.completeBaseName())
                                         .toStdString() +
                                     "-" + unique + "." + target.suffix().toStdString();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0)
            {
                ::close(fd);
                m_path = path;
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~PendingOutput()
    {
        if (!m_path.empty() && !m_committed)
            ::unlink(m_path.c_str());
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool Created() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    bool Commit(const std::string& target, std::error_code& error)
    {
        std::filesystem::rename(m_path, target, error);
        m_committed = !error;
        return m_committed;
    }

private:
    std::string m_path;
    bool m_committed = false;
};

// The converter's messages without its progress display: carriage-return rewrites and terminal
// control sequences are dropped, and only the last lines are kept.
std::string ConverterMessages(QProcess& process)
{
    QString raw = QString::fromLocal8Bit(process.readAllStandardError());
    if (raw.trimmed().isEmpty())
        raw = QString::fromLocal8Bit(process.readAllStandardOutput());
    static const QRegularExpression controlSequence(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
    raw.remove(controlSequence);
    QStringList lines;
    for (const QString& line : raw.split(QLatin1Char('\n')))
    {
        const QString shown = line.section(QLatin1Char('\r'), -1).trimmed();
        if (!shown.isEmpty())
            lines << shown;
    }
    QString text = lines.mid(std::max<qsizetype>(0, lines.size() - kErrorLines)).join(QLatin1Char('\n'));
    if (text.size() > kErrorTextLimit)
        text = QStringLiteral("...") + text.right(kErrorTextLimit);
    return text.toStdString();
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

Mp3Converter::Result Mp3Converter::Decode(const std::string& mp3Path, const std::string& wavPath) const
{
    return Run(Direction::Decode, mp3Path, wavPath);
}

Mp3Converter::Result Mp3Converter::Encode(const std::string& wavPath, const std::string& mp3Path) const
{
    return Run(Direction::Encode, wavPath, mp3Path);
}

Mp3Converter::Result Mp3Converter::Run(Direction direction, const std::string& source,
                                       const std::string& target) const
{
    if (!ProgramExists())
        return {Outcome::NotFound, {}};
    // The converter reports success for inputs it cannot read (it decodes noise from random bytes
    // and encodes any file as raw samples), so the input is checked first.
    if (direction == Direction::Decode && !IsMp3Stream(source))
        return {Outcome::Failed, source + " is not an MP3 file: no MPEG audio frame begins within its first 64 KiB."};
    if (direction == Direction::Encode && !IsPlayableWav(source))
        return {Outcome::Failed, source + " is not a WAV file with sample data."};

    // The output goes to a fresh file beside the target; the target is replaced only by a checked output.
    const QFileInfo targetInfo(QString::fromStdString(target));
    PendingOutput output(targetInfo);
    if (!output.Created())
        return {Outcome::Failed, "Cannot create a file in " + targetInfo.absolutePath().toStdString()};
    const QString outputPath = QString::fromStdString(output.Path());

    QStringList arguments;
    if (direction == Direction::Decode)
        arguments << QStringLiteral("--decode");
    arguments << QString::fromStdString(source) << outputPath;

    QProcess process;
    process.setProgram(QString::fromStdString(ProgramPath()));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return {Outcome::NotStarted, {}};
    process.waitForFinished(-1);

    const std::string messages = ConverterMessages(process);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    {
        std::string text = process.exitStatus() != QProcess::NormalExit
                               ? std::string("The converter stopped abnormally.")
                               : "The converter ended with exit code " + std::to_string(process.exitCode()) + ".";
        if (!messages.empty())
            text += "\n" + messages;
        return {Outcome::Failed, text};
    }

    const std::string& written = output.Path();
    const bool usable = direction == Direction::Decode ? IsPlayableWav(written) : IsMp3Stream(written);
    if (!usable)
    {
        std::string text = direction == Direction::Decode ? "The converter produced no playable WAV data."
                                                           : "The converter produced no MP3 data.";
        if (!messages.empty())
            text += "\n" + messages;
        return {Outcome::Failed, text};
    }

    std::error_code error;
    if (!output.Commit(target, error))
        return {Outcome::Failed, "Cannot write " + target + ": " + error.message()};
    return {Outcome::Converted, {}};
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
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::uint8_t head[10] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    if (file.gcount() < 4)
        return false;

    std::streamoff start = 0;
    // An ID3v2 tag before the first frame: 10 header bytes, a size in 7-bit groups, and 10 bytes of
    // footer when its flags say so.
    if (file.gcount() == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
        start = 10 + ((std::streamoff(head[6] & 0x7F) << 21) | (std::streamoff(head[7] & 0x7F) << 14) |
                      (std::streamoff(head[8] & 0x7F) << 7) | std::streamoff(head[9] & 0x7F)) +
                ((head[5] & 0x10) != 0 ? 10 : 0);
    file.clear();
    file.seekg(start);

    // Enough to confirm a frame that starts at the last place searched.
    const std::size_t wanted = kFrameSearchBytes + (kConfirmingFrames + 1) * kLongestFrameBytes + 4;
    std::vector<std::uint8_t> bytes(wanted);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(wanted));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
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
