#pragma once
// The external MP3 converter ("lame"): decodes an MP3 file into a WAV file for playback and encodes
// a recording into an MP3 file. It is started as a child process with an argument list (never a
// shell) and waited for. The converter's exit status alone is not trusted (it reports success for
// some inputs it could not convert), so every output is checked before it replaces anything: it is
// written under a temporary name beside the target and renamed onto the target only when it passed.
// That temporary is created with the mode of any new file of the user, which the target thus keeps.

#include <string>

namespace tesmira::ui
{

class Mp3Converter
{
public:
    enum class Outcome
    {
        Converted,
        NotFound,      // no converter program
        NotStarted,    // the program could not be started
        Failed,        // it ran, but exited with an error or wrote no usable output
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // For Failed: what went wrong, with the converter's own error text when it gave one.
        std::string errorText;
    };

    // `installDirectory` ends with a separator; the converter is looked for there first.
    explicit Mp3Converter(std::string installDirectory);

    // The converter's path: "<Install Directory>lame" when that file exists, else "lame" found on
    // the PATH; when neither exists, the install-folder path (for the "not found" message).
    std::string ProgramPath() const;
    bool ProgramExists() const;

    // "--decode <mp3> <wav>": the source must hold an MPEG audio frame within its first 64 KiB (after any
    // ID3v2 tag); the target must come out a readable WAV file with sample data.
    Result Decode(const std::string& mp3Path, const std::string& wavPath) const;
    // "<wav> <mp3>": the target must come out a non-empty MP3 stream starting with a frame header.
    Result Encode(const std::string& wavPath, const std::string& mp3Path) const;

    // The input and output checks, also used by tests. An MP3 stream has a frame header right at its
    // start (after any ID3v2 tag), or within the first 64 KiB followed in step by more frames.
    static bool IsPlayableWav(const std::string& path);
    static bool IsMp3Stream(const std::string& path);

private:
    enum class Direction
    {
        Decode,
        Encode,
    };
    Result Run(Direction direction, const std::string& source, const std::string& target) const;

    std::string m_strInstallDirectory;
};

} // namespace tesmira::ui
