// tesmira info FILE.wav: what a WAV file is (its format by name), its true length, and how it plays.

#include "audio/CWaveFileReader.h"
#include "audio/PlaybackFormat.h"
#include "audio/WaveFormatNames.h"
#include "conversion/WavDecoder.h"
#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"
#include "cli/InputWave.h"

#include <cstdio>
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
            return static_cast<std::uint64_t>(decoder.Frames()) * 1000u / decoder.OutputFormat().nSamplesPerSec;
    }
    if (reader.Is64BitForm() && reader.AvgBytesPerSec() != 0)
        return reader.TrueDataSize() / reader.AvgBytesPerSec() * 1000u +
               reader.TrueDataSize() % reader.AvgBytesPerSec() * 1000u / reader.AvgBytesPerSec();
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

int RunInfoCommand(CommandContext& context, const std::vector<std::string>& args)
{
    // Any word is a file name ("--" only lets a name that starts with "--" read as one).
    const std::vector<CommandWord> words = ReadCommandWords(args);
    if (words.size() != 1)
    {
        context.err << "tesmira info: expected one WAV file name\n";
        return kExitUsage;
    }
    const std::string& path = words[0].text;
    audio::CWaveFileReader reader;
    if (!OpenInputWave(reader, path, "tesmira info: ", context.err))
        return kExitFailure;
    // What the file holds; a truncated file also shows what its header claims, an RF64 file its
    // whole data.
    const std::uint64_t dataBytes = reader.Is64BitForm() ? reader.TrueDataSize() : reader.DataSize();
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
                        << (decoder.OutputFormat().wFormatTag == audio::kWaveFormatIeeeFloat ? "float" : "PCM");
        else
            context.out << ", cannot be played";
    }
    context.out << '\n';
    if (!CheckInputWaveData(reader, path, "tesmira info: ", context.err))
        return kExitFailure;
    return kExitSuccess;
}
} // namespace

TESMIRA_CLI_COMMAND(info, "FILE.wav", "show the format and length of a WAV file", RunInfoCommand);

} // namespace tesmira::cli
