#pragma once
// The external MP3 converter ("lame"): decodes an MP3 file into a WAV file for playback and encodes
// a recording into an MP3 file. It runs as a child process with an argument list (never a shell),
// driven by the event loop (ConversionRun), so the window never waits on it. The converter's exit
// status alone is not trusted (it reports success for some inputs it could not convert), so its
// source is checked before it starts and every output before it replaces anything: the output is
// written under a temporary name beside the target and renamed onto the target only when it passed.
// That temporary is created with the mode of any new file of the user, which the target thus keeps.

#include "ConversionRun.h"
#include "Mp3FrameSearch.h"

#include <memory>
#include <optional>
#include <string>

namespace tesmira::conversion
{

class Mp3Converter
{
public:
    using Outcome = ConversionOutcome;
    using Result = ConversionResult;

    // `installDirectory` ends with a separator; the converter is looked for there first.
    explicit Mp3Converter(std::string installDirectory);

    // The converter's path: "<Install Directory>lame" when that file exists, else "lame" found on
    // the PATH; when neither exists, the install-folder path (for the "not found" message).
    std::string ProgramPath() const;
    [[nodiscard]] bool ProgramExists() const;

    // The run of "--decode <mp3> <wav>", not yet started, whose output may play while it grows
    // (ConversionRun::Growing): the source must be a regular file holding an
    // MPEG audio frame within its first 64 KiB (after any ID3v2 tag); the target must come out a
    // readable WAV file with sample data. Null, with `refusal` saying why, when the converter is
    // missing or the source is refused; nothing was started or written then.
    std::unique_ptr<ConversionRun> PrepareDecode(const std::string& mp3Path, const std::string& wavPath,
                                                 Result& refusal) const;
    // The run of "<wav> <mp3>": the source must be a regular WAV file with sample data; the target
    // must come out a non-empty MP3 stream starting with a frame header.
    std::unique_ptr<ConversionRun> PrepareEncode(const std::string& wavPath, const std::string& mp3Path,
                                                 Result& refusal) const;

    // The input and output checks, also used by tests. An MP3 stream has a frame header right at its
    // start (after any ID3v2 tag), or within the first 64 KiB followed in step by more frames.
    [[nodiscard]] static bool IsPlayableWav(const std::string& path);
    [[nodiscard]] static bool IsMp3Stream(const std::string& path);
    // What the MP3 file decodes to and how long it is estimated to be (Mp3FrameSearch's EstimateMp3);
    // nothing when no frame is found.
    static std::optional<Mp3Estimate> Estimate(const std::string& path);
    // Why `path` cannot be a converter's source without anything blocking on it (missing, unreadable,
    // or a FIFO, device, socket or folder); empty for a regular file that opens.
    static std::string SourceRefusal(const std::string& path);

private:
    enum class Direction
    {
        Decode,
        Encode,
    };
    std::unique_ptr<ConversionRun> Prepare(Direction direction, const std::string& source,
                                           const std::string& target, Result& refusal) const;

    std::string m_strInstallDirectory;
};

} // namespace tesmira::conversion
