#include "Mp3Converter.h"

#include "audio/CWaveFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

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
        return {Outcome::Failed, source + " is not an MP3 file: it does not start with an MPEG audio frame."};
    if (direction == Direction::Encode && !IsPlayableWav(source))
        return {Outcome::Failed, source + " is not a WAV file with sample data."};

    // The output goes to a fresh file beside the target; the target is replaced only by a checked output.
    const QFileInfo targetInfo(QString::fromStdString(target));
    QTemporaryFile output(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.completeBaseName() +
                          QStringLiteral("-XXXXXX.") + targetInfo.suffix());
    if (!output.open())
        return {Outcome::Failed, "Cannot create a file in " + targetInfo.absolutePath().toStdString()};
    output.close();
    const QString outputPath = output.fileName();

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

    const std::string written = outputPath.toStdString();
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
    std::filesystem::rename(written, target, error);
    if (error)
        return {Outcome::Failed, "Cannot write " + target + ": " + error.message()};
    output.setAutoRemove(false);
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
    // An ID3v2 tag before the first frame: 10 header bytes and a size in 7-bit groups.
    if (file.gcount() == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
        start = 10 + ((std::streamoff(head[6] & 0x7F) << 21) | (std::streamoff(head[7] & 0x7F) << 14) |
                      (std::streamoff(head[8] & 0x7F) << 7) | std::streamoff(head[9] & 0x7F));
    file.clear();
    file.seekg(start);
    std::uint8_t frame[4] = {};
    file.read(reinterpret_cast<char*>(frame), sizeof frame);
    // An encoder writes a frame header right at the start of the stream.
    return file.gcount() == 4 && IsFrameHeader(frame);
}

} // namespace tesmira::ui
