// tesmira info FILE.wav: the format and the length of a WAV file, as the WAV reader sees it.

#include "audio/CWaveFileReader.h"
#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"

#include <cerrno>
#include <cstring>
#include <fstream>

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
    if (!reader.Open(path))
    {
        // Tell a file that cannot be read at all from one that is not a WAV file.
        std::ifstream probe(path, std::ios::binary);
        if (!probe)
            context.err << "tesmira info: cannot open " << path << ": " << std::strerror(errno) << '\n';
        else
            context.err << "tesmira info: " << path << " is not a readable WAV file\n";
        return kExitFailure;
    }
    context.out << "format " << reader.FormatTag() << ", " << reader.Channels() << " ch, " << reader.SamplesPerSec()
                << " Hz, " << reader.BitsPerSample() << " bit, block align " << reader.BlockAlign() << ", data "
                << reader.DataSize() << " bytes, duration " << reader.Duration() << " ms\n";
    return kExitSuccess;
}
} // namespace

TESMIRA_CLI_COMMAND(info, "FILE.wav", "show the format and length of a WAV file", RunInfoCommand);

} // namespace tesmira::cli
