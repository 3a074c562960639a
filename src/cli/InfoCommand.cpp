// tesmira info FILE.wav: what a WAV file is (its format by name), its true length, and how it plays.

#include "audio/CWaveFileReader.h"
#include "audio/PlaybackFormat.h"
#include "audio/WaveFormatNames.h"
#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"
#include "cli/InputWave.h"
#include "conversion/PlayableFile.h"
#include "conversion/WavDecoder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace tesmira::cli
{

namespace
{
// Milliseconds of sound: for samples stored as they play, the data over the bytes per second (the
// whole data of an RF64 file); for a codec, the frames the decoder finds, since its bytes per second
// is only the encoder's estimate. A file the decoder cannot open falls back to the bytes.
std::uint64_t TrueDurationMs(const audio::CWaveFileReader& reader, const std::string& path)
{
    if (!audio::PlaysAsStored(reader))
    {
        conversion::WavDecoder decoder;
        if (decoder.Open(path) && decoder.Frames() >= 0)
            return static_cast<std::uint64_t>(decoder.Frames()) * 1000u /
                   decoder.OutputFormat().nSamplesPerSec;
    }
    return reader.Duration();
}

// What a header that was never fixed said, and what was used instead: "data size 0 in the header;
// 20.08 s in the file".
std::string HeaderRepairText(const audio::CWaveFileReader& reader)
{
    std::string text;
    if (reader.RiffSizeWrong())
        text += "RIFF size " + std::to_string(reader.HeaderRiffSize()) + " in the header; ";
    if (reader.DataSizeWrong())
        text += "data size " + std::to_string(reader.HeaderDataSize()) + " in the header; ";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", reader.Duration() / 1000.0);
    return text + seconds + " in the file";
}

// A sound file that is no WAV (MP3, FLAC, Ogg Vorbis, Opus, ...): "format FLAC, 2 ch, 44100 Hz,
// duration 400 ms, plays decoded to 16 bit PCM". False when it is a WAV file or nothing that plays
// (the WAV reader's reason then says why).
std::optional<int> DescribeOtherFile(CommandContext& context, const std::string& path)
{
    conversion::PlayableFile file = conversion::ExaminePlayableFile(path);
    if (file.kind == conversion::SoundFileKind::RiffWave)
        return std::nullopt;
    if (file.route == conversion::PlayRoute::CannotPlay)
    {
        context.err << "tesmira info: " << file.refusal << '\n';
        return kExitFailure;
    }
    conversion::WavDecoder decoder;
    if (file.route == conversion::PlayRoute::Mp3)
    {
        // libsndfile reads MP3 too: it gives the channels, rate and length; the converter plays it.
        context.out << "format MP3";
        if (decoder.Open(path))
            context.out << ", " << decoder.OutputFormat().nChannels << " ch, "
                        << decoder.OutputFormat().nSamplesPerSec << " Hz, duration "
                        << static_cast<std::uint64_t>(decoder.Frames()) * 1000u /
                               decoder.OutputFormat().nSamplesPerSec
                        << " ms";
        context.out << ", plays converted by the MP3 converter\n";
        return kExitSuccess;
    }
    if (file.route != conversion::PlayRoute::Decode || file.decoder == nullptr)
        return std::nullopt;
    const conversion::WavDecoder& open = *file.decoder;
    const audio::PcmFormat& out = open.OutputFormat();
    context.out << "format " << open.SourceFormatName() << ", " << out.nChannels << " ch, "
                << out.nSamplesPerSec << " Hz, duration "
                << static_cast<std::uint64_t>(std::max<std::int64_t>(open.Frames(), 0)) * 1000u /
                       out.nSamplesPerSec
                << " ms, plays decoded to " << out.wBitsPerSample << " bit "
                << (out.wFormatTag == audio::kWaveFormatIeeeFloat ? "float" : "PCM") << '\n';
    return kExitSuccess;
}

int RunInfoCommand(CommandContext& context, const std::vector<std::string>& args)
{
    // Any word is a file name ("--" only lets a name that starts with "--" read as one).
    const std::vector<CommandWord> words = ReadCommandWords(args);
    if (words.size() != 1)
    {
        context.err << "tesmira info: expected one file name\n";
        return kExitUsage;
    }
    const std::string& path = words[0].text;
    audio::CWaveFileReader reader;
    if (!reader.Open(path))
    {
        // Not a WAV file: what else it is, its content says.
        if (const std::optional<int> status = DescribeOtherFile(context, path))
            return *status;
        context.err << "tesmira info: " << reader.DescribeOpenError(path) << '\n';
        return kExitFailure;
    }
    // What the file holds; a truncated file also shows what its header claims, an RF64 file its
    // whole data.
    const std::uint64_t dataBytes = reader.DataSize();
    context.out << "format " << audio::DescribeWaveFormat(reader) << ", " << reader.Channels() << " ch, "
                << reader.SamplesPerSec() << " Hz, " << reader.BitsPerSample() << " bit, block align "
                << reader.BlockAlign() << ", data " << dataBytes << " bytes";
    if (reader.Is64BitForm())
        context.out << " (RF64)";
    if (reader.IsTruncated())
        context.out << " (header says " << reader.HeaderDataSize() << ")";
    if (reader.RiffSizeWrong() || reader.DataSizeWrong())
        context.out << " (" << HeaderRepairText(reader) << ")";
    context.out << ", duration " << TrueDurationMs(reader, path) << " ms";
    if (!audio::PlaysAsStored(reader))
    {
        conversion::WavDecoder decoder;
        if (decoder.Open(path))
            context.out << ", plays decoded to " << decoder.OutputFormat().wBitsPerSample << " bit "
                        << (decoder.OutputFormat().wFormatTag == audio::kWaveFormatIeeeFloat ? "float"
                                                                                             : "PCM");
        else
            context.out << ", cannot be played";
    }
    context.out << '\n';
    if (!CheckInputWaveData(reader, path, "tesmira info: ", context.err))
        return kExitFailure;
    return kExitSuccess;
}
} // namespace

TESMIRA_CLI_COMMAND(info, "FILE", "show the format and length of a WAV, MP3, FLAC, Ogg or Opus file",
                    RunInfoCommand);

} // namespace tesmira::cli
