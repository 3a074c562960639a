/*
 * Runs the speech enhancement over a whole WAV file and registers the two commands that offer it.
 * Each command sorts its words into options and file names, then hands two paths and a mode to
 * EnhanceWaveFile. That function checks the input before it creates anything, then reads, filters
 * and writes block by block into a temporary file. The temporary takes OUT's name only after the
 * writer has closed without error, so the order of checks, writing, closing and commit matters.
 */
#include "cli/EnhanceCommand.h"

#include "audio/BlockSize.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"
#include "cli/InputWave.h"
#include "enhance/COlvekAlg.h"
#include "platform/files/PendingFile.h"
#include "platform/files/RegularFile.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <system_error>
#include <vector>

namespace tesmira::cli
{

namespace
{

// Files shorter than this finish too quickly for a progress display to help.
constexpr std::uint32_t kProgressMinimumMs = 5000;

// Gives the end of a "writing OUT failed:" message. The errno value splits two of the cases:
// FileTooLarge with 0 is reported as the 4 GB WAV limit, and IoError with 0 has no system text to
// show, so it gets a general one.
const char* WriteErrorText(audio::WaveWriteError error, int errnoValue)
{
    switch (error)
    {
    case audio::WaveWriteError::DiskFull:
        return "the disk is full";
    case audio::WaveWriteError::FileTooLarge:
        return errnoValue == 0 ? "the file would exceed the 4 GB WAV limit" : "the file is too large";
    case audio::WaveWriteError::IoError:
        return errnoValue != 0 ? std::strerror(errnoValue) : "input/output error";
    case audio::WaveWriteError::NotOpen:
    case audio::WaveWriteError::None:
        break;
    }
    return "the file could not be written";
}

// Rewrites one percentage in place: the carriage return goes back to the line's start, and no
// newline follows until Finish. Finish has to come before any other message on the same stream, or
// that message runs on behind the percentage.
class ProgressLine
{
public:
    ProgressLine(std::ostream& err, const std::string& commandName, bool enabled)
        : m_err(err), m_commandName(commandName), m_enabled(enabled)
    {
    }
    void Show(std::uint64_t done, std::uint64_t total)
    {
        if (!m_enabled || total == 0)
            return;
        // Rounded down: 333 of 1000 bytes gives 33. Output follows only when this whole number
        // changes, so a file of many thousand blocks does not flood the terminal. The test for a
        // zero total above keeps the division valid.
        const int percent = static_cast<int>(done * 100 / total);
        if (percent == m_lastPercent)
            return;
        m_lastPercent = percent;
        m_err << "\rtesmira " << m_commandName << ": " << percent << "%" << std::flush;
    }
    void Finish()
    {
        if (m_enabled && m_lastPercent >= 0)
            m_err << '\n' << std::flush;
        // Back to "nothing shown", so a second Finish adds no empty line.
        m_lastPercent = -1;
    }

private:
    std::ostream& m_err;
    std::string m_commandName;
    bool m_enabled;
    int m_lastPercent = -1;
};

// WAV samples are little-endian; the algorithm works on the host's 16-bit integers.
void SwapIfBigEndian(std::int16_t* samples, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            // Unsigned, so the right shift brings in zeros and not copies of the sign bit. The
            // sample -2, stored as FE FF, reads as 0xFEFF on a big-endian host and becomes 0xFFFE,
            // which is -2 again.
            const auto u = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
    }
}

} // namespace

int EnhanceWaveFile(const std::string& in, const std::string& out, EnhanceMode mode,
                    const std::string& commandName, std::ostream& err, bool progress)
{
    const std::string prefix = "tesmira " + commandName + ": ";
    audio::CWaveFileReader reader;
    if (!OpenInputWave(reader, in, prefix, err))
        return kExitFailure;
    // The message names the tag if that is the obstacle, otherwise the width: tag 3 gives "samples
    // of format 3", 24-bit PCM gives "24-bit samples".
    if (reader.FormatTag() != audio::kWaveFormatPcm || reader.BitsPerSample() != 16)
    {
        err << prefix << in << " holds ";
        if (reader.FormatTag() != audio::kWaveFormatPcm)
            err << "samples of format " << reader.FormatTag();
        else
            err << reader.BitsPerSample() << "-bit samples";
        err << "; only 16-bit PCM can be enhanced\n";
        return kExitFailure;
    }
    if (reader.Channels() == 0)
    {
        err << prefix << in << " declares no channels\n";
        return kExitFailure;
    }
    const std::uint32_t rate = reader.SamplesPerSec();
    // Built ahead of the rate check because the object itself tells, through IsActive, whether it
    // works at this rate. The same object then takes every block in file order, so any state it
    // keeps runs on across block borders.
    enhance::COlvekAlg alg(rate, reader.BitsPerSample(), 0);
    if (!alg.IsActive())
    {
        err << prefix << in << " has a sample rate of " << rate << " Hz; the enhancement works from 8000 Hz";
        err << (rate < 8000 ? "" : " up to 128001 Hz") << '\n';
        return kExitFailure;
    }

    // Comes after the format checks, so a file of the wrong format is refused for that reason
    // first, and before the temporary is created.
    if (!CheckInputWaveData(reader, in, prefix, err))
        return kExitFailure;

    // Only a regular file is replaced: a device, FIFO or folder (or a link to one) named as OUT is
    // refused, not swapped for our file.
    platform::FileType outType = platform::FileType::Regular;
    if (platform::ExistsAsNonRegularFile(out, outType))
    {
        err << prefix << out << " " << platform::FileTypeText(outType)
            << ", not a regular file; it is not replaced\n";
        return kExitFailure;
    }
    platform::PendingFile pending(out);
    if (!pending.Created())
    {
        err << prefix << "cannot create " << out << ": " << std::strerror(pending.Error()) << '\n';
        return kExitFailure;
    }
    // Ctrl-C in the middle of a long file takes the temporary away with the process.
    const platform::PendingFileSignalCleanup cleanup(pending);
    // Declared after the pending file and its signal cleanup, so on every return the writer is
    // destroyed first and the pending file last.
    audio::CWaveFileWriter writer;
    // Through the descriptor's own name: the writer writes into the file created above whatever
    // happens to its folder entry meanwhile.
    if (!writer.Create(pending.OpenPath(), audio::PcmFormat::CopyOf(reader.Format())))
    {
        err << prefix << "cannot create " << out << ": " << std::strerror(errno) << '\n';
        return kExitFailure;
    }

    // Blocks of the audio threads' size, the samples of all channels as one stream.
    const auto blockBytes = static_cast<std::uint32_t>(audio::BlockSizeForRate(rate));
    // The block size is in bytes and the vector holds 16-bit samples, hence the half: 1024 bytes
    // would need 512 elements.
    std::vector<std::int16_t> block(blockBytes / 2);
    // Even when the caller asks for progress, a file of exactly 5000 ms or less shows none.
    ProgressLine progressLine(err, commandName, progress && reader.Duration() > kProgressMinimumMs);
    std::uint64_t done = 0;
    for (;;)
    {
        const std::uint32_t bytes = reader.Read(block.data(), blockBytes);
        if (bytes == 0)
            break;
        // A trailing odd byte (a cut-off last sample) is written back as it came.
        const std::uint32_t count = bytes / 2;
        SwapIfBigEndian(block.data(), count);
        if (mode == EnhanceMode::Harmonic)
            alg.HarmonicFilter(block.data(), count, true);
        else
            alg.Apply(block.data(), count, mode == EnhanceMode::NoiseReductionWithAgc);
        SwapIfBigEndian(block.data(), count);
        // Writes the bytes read, not count * 2: a last read of 7 bytes filters 3 samples and still
        // writes all 7.
        if (writer.Write(block.data(), bytes) < 0)
        {
            progressLine.Finish();
            err << prefix << "writing " << out
                << " failed: " << WriteErrorText(writer.LastError(), writer.LastErrno()) << '\n';
            return kExitFailure;
        }
        done += bytes;
        progressLine.Show(done, reader.DataSize());
    }
    progressLine.Finish();
    // Closing can fail as well, so its result is checked before the commit; otherwise an
    // incomplete file could replace OUT.
    if (!writer.Close())
    {
        err << prefix << "writing " << out
            << " failed: " << WriteErrorText(writer.LastError(), writer.LastErrno()) << '\n';
        return kExitFailure;
    }
    std::error_code renameError;
    if (!pending.Commit(renameError))
    {
        err << prefix << "cannot write " << out << ": " << renameError.message() << '\n';
        return kExitFailure;
    }
    return kExitSuccess;
}

namespace
{

bool StderrIsTerminal(const CommandContext& context)
{
    // Both tests are needed: the context may carry a stream other than std::cerr while descriptor
    // 2 is a terminal, and std::cerr may be redirected to a file, where carriage returns would
    // only be clutter.
    return &context.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

int RunEnhanceCommand(CommandContext& context, const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    bool agc = false;
    for (const auto& [arg, operand] : ReadCommandWords(args))
    {
        // An option counts only before "--": the words "-- --agc out.wav" give two file names and
        // leave gain control off.
        if (!operand && arg == "--agc")
        {
            agc = true;
        }
        else if (!operand && arg.size() > 1 && arg[0] == '-')
        {
            context.err << "tesmira enhance: unknown option " << arg << '\n';
            return kExitUsage;
        }
        else
        {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
    {
        context.err << "tesmira enhance: expected an input and an output WAV file name\n";
        return kExitUsage;
    }
    return EnhanceWaveFile(files[0], files[1],
                           agc ? EnhanceMode::NoiseReductionWithAgc : EnhanceMode::NoiseReduction, "enhance",
                           context.err, StderrIsTerminal(context));
}

int RunHarmonicCommand(CommandContext& context, const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    for (const auto& [arg, operand] : ReadCommandWords(args))
    {
        // A lone "-" is one character long and so passes as a file name.
        if (!operand && arg.size() > 1 && arg[0] == '-')
        {
            context.err << "tesmira harmonic: unknown option " << arg << '\n';
            return kExitUsage;
        }
        files.push_back(arg);
    }
    if (files.size() != 2)
    {
        context.err << "tesmira harmonic: expected an input and an output WAV file name\n";
        return kExitUsage;
    }
    return EnhanceWaveFile(files[0], files[1], EnhanceMode::Harmonic, "harmonic", context.err,
                           StderrIsTerminal(context));
}

} // namespace

// The run functions are local to this source; the table reaches them through the pointers
// registered here.
TESMIRA_CLI_COMMAND(enhance, "IN.wav OUT.wav [--agc]",
                    "noise reduction of a 16-bit WAV file (with automatic gain control: --agc)",
                    RunEnhanceCommand);
TESMIRA_CLI_COMMAND(harmonic, "IN.wav OUT.wav",
                    "remove the bands around every multiple of 1000 Hz from a 16-bit WAV file",
                    RunHarmonicCommand);

} // namespace tesmira::cli
