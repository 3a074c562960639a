// tesmira info FILE.wav: the format and the length of a WAV file, as the WAV reader sees it.

#include "audio/CWaveFileReader.h"
#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"
#include "cli/InputWave.h"

namespace tesmira::cli
{

namespace
{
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
    // What the file holds; a truncated file also shows what its header claims.
    context.out << "format " << reader.FormatTag() << ", " << reader.Channels() << " ch, " << reader.SamplesPerSec()
                << " Hz, " << reader.BitsPerSample() << " bit, block align " << reader.BlockAlign() << ", data "
                << reader.DataSize() << " bytes";
    if (reader.IsTruncated())
        context.out << " (header says " << reader.HeaderDataSize() << ")";
    context.out << ", duration " << reader.Duration() << " ms\n";
    if (!CheckInputWaveData(reader, path, "tesmira info: ", context.err))
        return kExitFailure;
    return kExitSuccess;
}
} // namespace

TESMIRA_CLI_COMMAND(info, "FILE.wav", "show the format and length of a WAV file", RunInfoCommand);

} // namespace tesmira::cli
